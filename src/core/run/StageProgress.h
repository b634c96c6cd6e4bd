#pragma once
// The overall bar of a stage: each step counts 100, the bar runs to 100 for every step the
// stage announced, and shows the steps over and the percent of those under way.
#include <QString>

namespace rb::run {

class StageProgress {
public:
    // `handed` steps begun so far, `busy` of them still under way with `percents` done between
    // them, of the stage's `steps`, of which it announced `count`.
    static int Value(int handed, int busy, int percents, int steps, int count);
    // The same while a job step works: `percent` of its `unit`, counted from 1.
    static int UnitValue(int unit, int percent) { return unit * 100 + percent - 100; }
    // "<n> %" of the bar's `value` over `count` steps, rounded half to even.
    static QString Text(int value, int count);
};

} // namespace rb::run
