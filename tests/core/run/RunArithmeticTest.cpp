// The numbers a run shows: the overall bar of a stage and the time left.
#include "core/run/StageProgress.h"
#include "core/run/TimeLeftClock.h"
#include "core/scenarios/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace rb::run;

TEST(StageProgress, StepsOverAndThePercentsOfThoseUnderWay) {
    const struct {
        const char* name;
        int handed, busy, percents, steps, count;
        int value;
    } cases[] = {
        {"nothing begun", 0, 0, 0, 3, 3, 0},
        {"the first step at 40", 1, 1, 40, 3, 3, 40},
        {"one over, two under way", 3, 2, 110, 4, 4, 210},
        {"all over", 3, 0, 0, 3, 3, 300},
        {"all over, fewer made than announced", 2, 0, 0, 2, 5, 500},
        {"all over, more made than announced", 4, 0, 0, 4, 3, 300},
        {"a step handed out but not yet begun", 2, 1, 0, 3, 3, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StageProgress::Value(c.handed, c.busy, c.percents, c.steps, c.count), c.value) << c.name;
    EXPECT_EQ(StageProgress::UnitValue(1, 50), 50);
    EXPECT_EQ(StageProgress::UnitValue(2, 100), 200);
}

TEST(StageProgress, TextIsTheShareOfTheWholeRoundedHalfToEven) {
    const struct {
        int value, count;
        const char* text;
    } cases[] = {
        {0, 3, "0 %"},     {150, 2, "75 %"}, {100, 8, "12 %"}, // 12.5 to the even 12
        {300, 8, "38 %"},                                      // 37.5 to the even 38
        {50, 0, "50 %"},                                       // no count: one step
        {300, 3, "100 %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StageProgress::Text(c.value, c.count), c.text) << c.value << "/" << c.count;
}

TEST(TimeLeftClock, TheRestAtThePaceSoFar) {
    const struct {
        int elapsed, done, whole, left;
    } cases[] = {
        {10, 0, 100, 0},   // nothing done: nothing to go by
        {10, 20, 100, 40}, // a fifth in 10 s: 40 s for the rest
        {5, 2, 3, 2},      // 2.5 rounds to the even 2
        {7, 2, 3, 4},      // 3.5 rounds to the even 4
        {10, 120, 100, 0}, // past the end: never below none
        {30, 150, 400, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeLeftClock::Left(c.elapsed, c.done, c.whole), c.left)
            << c.elapsed << " s for " << c.done << " of " << c.whole;
    EXPECT_EQ(TimeLeftClock::Label(0), "Time Left: 0:00:00");
    EXPECT_EQ(TimeLeftClock::Label(3725), "Time Left: 1:02:05");
}
