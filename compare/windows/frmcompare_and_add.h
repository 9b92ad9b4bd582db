#pragma once

#include "compare/windows/compare_window.h"

namespace tessaly {

// Compare and Add: the addresses both lists hold leave both, and what is left of the
// compared list joins the master list.
class frmcompare_and_add final : public CompareWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmcompare_and_add)

public:
    explicit frmcompare_and_add(AppServices services, QWidget* parent = nullptr);

private:
    void cmdMerge_Click() override;

    // The window's own names for the labels the two windows name differently.
    QLabel* const Label1; // "Master List location."
    QLabel* const Label2; // heading over the master pane
    QLabel* const Label8; // heading over the compared pane
    QLabel* const Label11; // caption over the search box
    QLabel* const Label5; // "Email(s) Added :"
};

} // namespace tessaly
