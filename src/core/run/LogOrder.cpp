/*
 * Lines pass straight out unless steps run side by side; then a later step's lines are held by
 * step, and stepOver moves the writing step forward in plan order.
 */
#include "LogOrder.h"

#include <algorithm>
#include <utility>

namespace rb::run {

LogOrder::LogOrder(std::function<void(const QString& line)> out) : m_out(std::move(out)) {}

void LogOrder::begin(bool sideBySide) {
    m_sideBySide = sideBySide;
    m_writing = 1;
    m_held.clear();
    m_over.clear();
}

void LogOrder::add(int step, const QString& line) {
    if (!m_sideBySide || step <= m_writing)
        m_out(line);
    else
        m_held[step] << line;
}

void LogOrder::stepOver(int step) {
    if (!m_sideBySide) return;
    m_over.push_back(step);
    // With step 1 writing and steps 2 and 3 over, stepOver(1) outputs the held lines of 2, then 3,
    // then stops at 4 if it is still under way.
    for (;;) {
        const auto it = std::find(m_over.begin(), m_over.end(), m_writing);
        if (it == m_over.end()) return;
        m_over.erase(it);
        ++m_writing;
        for (const QString& line : m_held[m_writing])
            m_out(line);
        m_held.erase(m_writing);
    }
}

void LogOrder::flush() {
    for (const auto& [step, lines] : m_held)
        for (const QString& line : lines)
            m_out(line);
    m_held.clear();
    m_over.clear();
}

} // namespace rb::run
