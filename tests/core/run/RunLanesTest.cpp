// The lanes a stage converts on side by side.
#include "core/run/RunLanes.h"
#include "support/ScriptedConvertPort.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::run;

// By the cases, a setting of 0 lets the settings decide: 1 for formats 1 and 7 with VideoCodec 1,
// the core count for 12, 13 or VideoCodec 2, and 1 without settings. Any nonzero setting comes
// back unchanged.
TEST(ItemsAtOnce, AutoConvertsAPictureOneAtATimeAndSoundOnEveryCore) {
    // qMax keeps the expected count at least 1 on any machine.
    const int cores = qMax(1, QThread::idealThreadCount());
    auto with = [](int format, int videoCodec) {
        ControlSettings c;
        c.OutputFormat = format;
        c.VideoCodec = videoCodec;
        return std::optional<ControlSettings>(c);
    };
    const struct {
        const char* name;
        int setting;
        std::optional<ControlSettings> control;
        int expected;
    } cases[] = {
        {"AVI", 0, with(1, 1), 1},
        {"MP4", 0, with(7, 1), 1},
        {"MP3", 0, with(12, 1), cores},
        {"WAV", 0, with(13, 1), cores},
        {"AVI with the picture left out", 0, with(1, 2), cores},
        {"no settings to tell", 0, std::nullopt, 1},
        {"three asked for, with a picture", 3, with(1, 1), 3},
        {"one asked for, sound", 1, with(12, 1), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunLanes::ItemsAtOnceFor(c.setting, c.control), c.expected) << c.name;
}

// widen(4) asks the maker for lanes 1 to 3. Lane 3 is refused, so the width stops at 3 with two
// lanes built.
TEST(RunLanes, LanesAreMadeOnceAndTheStageGoesWithThoseThatCouldBe) {
    test::ScriptedConvertPort first;
    RunLanes lanes(first);
    ControlSettings settings;
    settings.OutputFormat = 12;
    int made = 0;
    int makeUpTo = 3; // lanes 1 and 2 can be made, lane 3 cannot
    // Only lanes the maker actually builds raise `made`; a null return is the refusal.
    const RunLanes::Maker make = [&](int lane) -> std::unique_ptr<ConvertPort> {
        if (lane >= makeUpTo) return nullptr;
        ++made;
        return std::make_unique<test::ScriptedConvertPort>();
    };

    lanes.widen(4, settings, make);
    EXPECT_EQ(lanes.width(), 3);
    EXPECT_EQ(made, 2);
    // widen applies the settings to the lanes it makes, never to the first port.
    EXPECT_EQ(first.applies, 0); // the first lane has its settings from the stage already
    for (int i : {1, 2})
        EXPECT_EQ(static_cast<test::ScriptedConvertPort*>(lanes.at(i).port)->applied.OutputFormat, 12);
    // find returns null for any index outside 0 to width-1, past the end or negative.
    EXPECT_EQ(lanes.find(2), &lanes.at(2));
    EXPECT_EQ(lanes.find(3), nullptr);
    EXPECT_EQ(lanes.find(-1), nullptr);

    // The next stage keeps the lanes it made; one at a time it uses the first alone.
    lanes.narrow();
    EXPECT_EQ(lanes.width(), 1);
    // With every lane now refused, a width of 3 and `made` still 2 show that narrow kept lanes 1
    // and 2 and widen reused them without calling the maker.
    makeUpTo = 0;
    lanes.widen(3, std::nullopt, make);
    EXPECT_EQ(lanes.width(), 3);
    EXPECT_EQ(made, 2);
}

// A step of 0 marks a free lane. busy counts the others and percents sums only theirs: 5+50+60 =
// 115 in the second case, and 1+2 = 3 in the third, the free lane's 90 left out. The lowest step
// under way leads.
TEST(RunLanes, TheEarliestStepUnderWayLeadsAndCounts) {
    test::ScriptedConvertPort first;
    RunLanes lanes(first);
    lanes.widen(3, std::nullopt, [](int) { return std::make_unique<test::ScriptedConvertPort>(); });
    const struct {
        const char* name;
        int steps[3];
        int percents[3];
        bool leads[3];
        int busy, sum;
    } cases[] = {
        {"in order", {1, 2, 3}, {10, 20, 30}, {true, false, false}, 3, 60},
        {"the first lane took a later step", {4, 2, 3}, {5, 50, 60}, {false, true, false}, 3, 115},
        {"a free lane neither leads nor counts", {0, 5, 6}, {90, 1, 2}, {true, true, false}, 2, 3},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i) {
            lanes.at(i).step = c.steps[i];
            lanes.at(i).percent = c.percents[i];
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(lanes.leads(lanes.at(i)), c.leads[i]) << c.name << ", lane " << i;
        EXPECT_EQ(lanes.busy(), c.busy) << c.name;
        EXPECT_EQ(lanes.percents(), c.sum) << c.name;
    }
    // One lane at a time: it always leads.
    lanes.narrow();
    // After narrow only lane 0 is used, and it leads whatever step it holds, here the 0 left from
    // the last case.
    EXPECT_TRUE(lanes.leads(lanes.at(0)));
}
