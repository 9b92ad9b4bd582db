/*
 * Presents a ListPane's entries to Qt views as a flat list of display strings, and routes every
 * edit of the pane through change() so that attached views reset around it.
 */
#include "compare/windows/list_pane_model.h"

namespace tessaly {

ListPaneModel::ListPaneModel(ListPane& pane, QObject* parent)
    : QAbstractListModel(parent)
    , pane_(pane)
{
}

int ListPaneModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(pane_.count());
}

QVariant ListPaneModel::data(const QModelIndex& index, int role) const
{
    // Any role other than display, and any row the pane no longer holds, gets an empty QVariant.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const std::string& entry = pane_.textAt(static_cast<std::size_t>(index.row()));
    return QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
}

void ListPaneModel::change(const std::function<void(ListPane&)>& edit)
{
    beginResetModel();
    try {
        edit(pane_);
    } catch (...) {
        // The view must never stay in the middle of a reset.
        endResetModel();
        throw;
    }
    endResetModel();
}

} // namespace tessaly
