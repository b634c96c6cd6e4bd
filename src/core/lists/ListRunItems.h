#pragma once
// The items of a list as a run reads and marks them. When the run starts, the items it will
// convert are fixed: their records and their ids. The run counts rows in that snapshot, and
// its progress goes to each item's row by id, wherever the row has moved meanwhile; a row
// removed meanwhile takes no progress, but its item is still converted from the snapshot.
// The list the run started on stays alive with its rows for as long as this does, whichever
// list the window shows by then.
#include "ItemsList.h"
#include "core/convert/ConvertPort.h"

#include <functional>
#include <memory>
#include <vector>

namespace rb {

class ListRunItems : public RunItems {
public:
    // The list a run starts on is asked of `source` at each start (the window's open list
    // of that moment); nullptr stands for no list.
    explicit ListRunItems(std::function<std::shared_ptr<ItemsList>()> source);
    explicit ListRunItems(std::shared_ptr<ItemsList> list);

    void BeginRun() override;
    // Before the first run, the list as it stands; from a start on, that run's snapshot.
    int ItemCount() const override;
    QString Cell(int row, const QString& key) const override;
    void DrowProgress(int row, const QString& text, bool percent) override;

    // The list the last run started on; before any run, the source's list.
    std::shared_ptr<ItemsList> runList() const;

private:
    std::function<std::shared_ptr<ItemsList>()> m_source;
    std::shared_ptr<ItemsList> m_list;
    bool m_taken = false;
    std::vector<ItemId> m_ids;
    std::vector<ItemRecord> m_records;
};

} // namespace rb
