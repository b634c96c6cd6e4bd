#pragma once
// The log of a stage whose steps run side by side: each step's lines come out together, and the
// steps in the plan's order. The earliest step under way writes as it goes; a later step's
// lines wait until every step before it is over. With one step at a time the lines go out as
// they come.
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace rb::run {

class LogOrder {
public:
    explicit LogOrder(std::function<void(const QString& line)> out);

    // A new stage, its steps counted from 1; `sideBySide` when more than one runs at once.
    void begin(bool sideBySide);
    // A line of step `step`, ready as it is to go out.
    void add(int step, const QString& line);
    // Step `step` is over: the lines of the steps after it follow, as far as the next step
    // still under way.
    void stepOver(int step);
    // Whatever waits goes out, step by step (the stage or the run ended early).
    void flush();

private:
    std::function<void(const QString&)> m_out;
    bool m_sideBySide = false;
    int m_writing = 1;                 // the step whose lines go out as they come
    std::map<int, QStringList> m_held; // by step
    std::vector<int> m_over;           // steps over, after the one writing
};

} // namespace rb::run
