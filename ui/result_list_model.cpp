/*
 * Presents a ResultList that the scan fills directly as a flat one-column Qt item model. The model
 * counts only the rows that views have been told of, in shownCount_. showAppendedEntries(),
 * clearList() and removeEntry() change that count only between the matching begin and end
 * notifications, so views never see a row the model has not announced.
 */
#include "ui/result_list_model.h"

#include "engine/result_list.h"

#include <limits>

namespace tessaly {

ResultListModel::ResultListModel(ResultList& list, QIcon rowIcon, QObject* parent)
    : QAbstractItemModel(parent)
    , list_(list)
    , rowIcon_(std::move(rowIcon))
{
    showAppendedEntries();
}

QModelIndex ResultListModel::index(int row, int column, const QModelIndex& parent) const
{
    // A flat list: an index with a valid parent, another column or a row beyond the shown ones is
    // invalid.
    if (parent.isValid() || column != 0 || row < 0 || row >= shownCount_)
        return {};
    return createIndex(row, column);
}

QModelIndex ResultListModel::parent(const QModelIndex&) const
{
    return {};
}

int ResultListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shownCount_;
}

int ResultListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shownCount_)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const std::string_view text = address(index.row());
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::DecorationRole:
        return rowIcon_;
    default:
        return {};
    }
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("Email Address");
    return {};
}

void ResultListModel::showAppendedEntries()
{
    // A view counts rows in an int; entries past that stay in the list but are not shown.
    constexpr std::size_t kMostRows = std::numeric_limits<int>::max();
    const int count = static_cast<int>(std::min(list_.count(), kMostRows));
    // When the list has shrunk outside the model there is no way to tell which rows went, so views
    // are reset. When it has grown, say to 15 entries with 10 shown, rows 10 to 14 are inserted.
    if (count < shownCount_) {
        beginResetModel();
        shownCount_ = count;
        endResetModel();
    } else if (count > shownCount_) {
        beginInsertRows({}, shownCount_, count - 1);
        shownCount_ = count;
        endInsertRows();
    }
}

void ResultListModel::clearList()
{
    beginResetModel();
    list_.clear();
    shownCount_ = 0;
    endResetModel();
}

bool ResultListModel::removeEntry(std::string_view key)
{
    const std::optional<std::size_t> position = list_.indexOf(key);
    // Entries not yet shown are left in the list, since views were never told of their rows.
    if (!position || *position >= static_cast<std::size_t>(shownCount_))
        return false;
    const int row = static_cast<int>(*position);
    beginRemoveRows({}, row, row);
    list_.removeAt(*position);
    --shownCount_;
    endRemoveRows();
    return true;
}

std::string_view ResultListModel::address(int row) const
{
    return list_.text(static_cast<std::size_t>(row));
}

} // namespace tessaly
