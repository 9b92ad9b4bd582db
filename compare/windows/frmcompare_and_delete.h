#pragma once

#include "compare/windows/compare_window.h"

namespace tessaly {

// Compare and Delete: the addresses both lists hold leave both, and nothing is added.
class frmcompare_and_delete final : public CompareWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmcompare_and_delete)

public:
    explicit frmcompare_and_delete(AppServices services, QWidget* parent = nullptr);

private:
    void cmdMerge_Click() override;

    // The window's own names for the labels the two windows name differently.
    QLabel* const Label3; // "Master List Location."
    QLabel* const Label1; // heading over the master pane
    QLabel* const Label2; // heading over the compared pane
    QLabel* const Label5; // caption over the search box
};

} // namespace tessaly
