#pragma once

#include "ui/services/app_services.h"

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QToolButton;

namespace tessaly {

// The mode chooser: describes the two list comparisons and opens the one chosen, after
// closing itself. It keeps nothing between openings.
class frmoptions final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmoptions)

public:
    explicit frmoptions(AppServices services, QWidget* parent = nullptr);

    // Opens the chooser modally over `parent`; returns once the chooser, and the compare
    // window it may have opened, are closed.
    static void showModal(AppServices services, QWidget* parent);

private:
    void Form_Load();
    void cmdremove_Click();
    void cmdadd_Click();
    void cmdexit_Click();

    AppServices services_;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QFrame* Line1 = nullptr;
    QFrame* Line2 = nullptr;
    QToolButton* cmdremove = nullptr; // caption "Add": opens Compare and Add
    QToolButton* cmdadd = nullptr; // caption "Remove": opens Compare and Delete
    QToolButton* cmdexit = nullptr;
};

} // namespace tessaly
