#pragma once

#include <QAbstractItemModel>
#include <QIcon>

#include <string_view>

namespace tessaly {

class ResultList;

// The result list as one flat column, "Email Address", each row with the list's small image.
// Rows are made on demand from the list, so a million entries cost no more than the visible
// ones. The model shows the first `shownCount` entries: a scan appends to the list directly
// and the model takes the new rows in one step with showAppendedEntries().
class ResultListModel final : public QAbstractItemModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultListModel)

public:
    ResultListModel(ResultList& list, QIcon rowIcon, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Shows the entries appended to the list since the last call.
    void showAppendedEntries();
    void clearList();
    // Removes the entry whose key matches; true when there was one.
    bool removeEntry(std::string_view key);
    // The address shown in `row`.
    std::string_view address(int row) const;

private:
    ResultList& list_;
    QIcon rowIcon_;
    int shownCount_ = 0;
};

} // namespace tessaly
