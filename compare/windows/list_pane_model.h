#pragma once

#include "compare/list_pane.h"

#include <QAbstractListModel>

#include <functional>

namespace tessaly {

// Shows a ListPane in a list view, one row per entry. Entries are bytes: they are shown
// decoded as UTF-8, with invalid bytes as replacement characters, and never written back.
class ListPaneModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListPaneModel)

public:
    explicit ListPaneModel(ListPane& pane, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Runs a change of the pane with the views told that every row may have changed.
    void change(const std::function<void(ListPane&)>& edit);

    ListPane& pane() { return pane_; }

private:
    ListPane& pane_;
};

} // namespace tessaly
