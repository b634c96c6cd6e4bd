/*
 * Adapts an ItemsList to the run's row interface, with rows counted from 1. Until BeginRun, each
 * call asks the source again and reads the live list. BeginRun copies the records and their ids,
 * and from then on counts and cells come from that copy while progress goes to rows by id.
 */
#include "ListRunItems.h"

namespace rb {

ListRunItems::ListRunItems(std::function<std::shared_ptr<ItemsList>()> source)
    : m_source(std::move(source)) {}

// The lambda holds the shared_ptr, so the list stays alive as long as this object does.
ListRunItems::ListRunItems(std::shared_ptr<ItemsList> list) : m_source([list] { return list; }) {}

std::shared_ptr<ItemsList> ListRunItems::runList() const {
    return m_taken ? m_list : m_source();
}

void ListRunItems::BeginRun() {
    m_list = m_source();
    m_taken = true;
    // Cleared before the null test, so a start with no list leaves zero items rather than the last
    // run's.
    m_ids.clear();
    m_records.clear();
    if (!m_list) return;
    m_records = m_list->records();
    m_ids.reserve(m_records.size());
    // The ids are taken in row order beside the records, so row n's id belongs to record n-1.
    for (int i = 0; i < m_list->count(); ++i)
        m_ids.push_back(m_list->idAt(i));
}

int ListRunItems::ItemCount() const {
    if (m_taken) return int(m_records.size());
    const std::shared_ptr<ItemsList> list = m_source();
    return list ? list->count() : 0;
}

QString ListRunItems::Cell(int row, const QString& key) const {
    if (!m_taken) {
        const std::shared_ptr<ItemsList> list = m_source();
        return list ? list->cell(row - 1, key) : QString();
    }
    // With 3 records, row 0 or row 4 gives "".
    if (row < 1 || row > int(m_records.size())) return {};
    return m_records[size_t(row - 1)].value(key);
}

void ListRunItems::DrowProgress(int row, const QString& text, bool percent) {
    if (!m_taken) {
        const std::shared_ptr<ItemsList> list = m_source();
        if (list && row >= 1 && row <= list->count()) list->DrowProgress(list->idAt(row - 1), text, percent);
        return;
    }
    if (row < 1 || row > int(m_ids.size()) || !m_list) return;
    // A row removed since the start takes nothing.
    m_list->DrowProgress(m_ids[size_t(row - 1)], text, percent);
}

} // namespace rb
