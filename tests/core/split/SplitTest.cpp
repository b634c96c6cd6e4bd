/*
 * Checks the splitter at two levels. First, LayOutSplit on its own: given a mode, a number as text
 * and the source's seconds, it must return parts that each start where the one before ended and
 * cover the source, or no parts when it refuses. Then SplitRun, driven through a scripted
 * conversion port and a scripted items list: it must open the source once and convert the parts in
 * order. It must also report totals and log lines, follow overwrite answers and end with the right
 * outcome. Each run test starts a run, then waits on an event loop for finished.
 */
#include "core/files/FileHelpers.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Prompt.h"
#include "core/split/SplitRun.h"
#include "support/ScriptedConvertPort.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QEventLoop>
#include <cmath>
#include <gtest/gtest.h>

using namespace rb;

namespace {

// One layout input with the parts it must give. Empty starts means LayOutSplit must return
// nothing. Empty lengths skips the per-part length check, leaving the lengths to the continuity
// checks in the test.
struct LayoutCase {
    const char* name;
    SplitMode mode;
    const char* number;
    double total;               // the source's seconds, as the file states them
    std::vector<double> starts; // empty: refused
    std::vector<double> lengths;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const LayoutCase& c) {
    return os << c.name;
}

class Layout : public ::testing::TestWithParam<LayoutCase> {};

} // namespace

// Exact starts, and lengths when given, come first; then the rules every layout keeps. There is no
// gap, every length is positive and the end reaches total. By parts, all lengths are equal.
TEST_P(Layout, PartsOfTheSource) {
    const LayoutCase& c = GetParam();
    // The count goes in as text, so parsing is part of what is checked: empty, "6a", negative and
    // overlong numbers must all be refused.
    const std::vector<SplitPart> parts = LayOutSplit(c.mode, QString::fromLatin1(c.number), c.total);
    // An ASSERT, so the indexing below stays within both vectors.
    ASSERT_EQ(parts.size(), c.starts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_NEAR(parts[i].start, c.starts[i], 1e-9) << i;
        if (!c.lengths.empty()) {
            EXPECT_NEAR(parts[i].length, c.lengths[i], 1e-9) << i;
        }
    }
    // Parts follow one another with no gap and cover the source to its last fraction.
    double at = 0;
    // Walks the parts end to end, e.g. SixtiesOf150_7: 0+60=60, 60+60=120, then 120+30.7=150.7,
    // which must equal total.
    for (const SplitPart& p : parts) {
        EXPECT_NEAR(p.start, at, 1e-9);
        EXPECT_GT(p.length, 0);
        at = p.start + p.length;
    }
    // Refused cases leave at at 0, which would never match a total of 100 or NaN, so the end check
    // runs only when parts exist.
    if (!parts.empty()) {
        EXPECT_NEAR(at, c.total, 1e-9);
    }
    // By parts, every part is as long as every other.
    if (c.mode == SplitMode::ByParts) {
        // E.g. SixPartsOf100: every part is 100/6 ≈ 16.667 s.
        for (const SplitPart& p : parts)
            EXPECT_NEAR(p.length, c.total / double(parts.size()), 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Split, Layout,
    ::testing::Values(
        LayoutCase{"SixPartsOf100",
                   SplitMode::ByParts,
                   "6",
                   100,
                   {0, 100.0 / 6, 200.0 / 6, 50, 400.0 / 6, 500.0 / 6},
                   {}},
        LayoutCase{
            "EightPartsOf100", SplitMode::ByParts, "8", 100, {0, 12.5, 25, 37.5, 50, 62.5, 75, 87.5}, {}},
        // The fraction of the last second is shared by all the parts, not left to the last.
        LayoutCase{"ThreePartsOf5_3", SplitMode::ByParts, "3", 5.3, {0, 5.3 / 3, 10.6 / 3}, {}},
        // As many parts as the source's whole seconds, rounded.
        LayoutCase{"FivePartsOf5_3", SplitMode::ByParts, "5", 5.3, {0, 1.06, 2.12, 3.18, 4.24}, {}},
        LayoutCase{"SixPartsOf5_3", SplitMode::ByParts, "6", 5.3, {}, {}},
        LayoutCase{"SixPartsOf5_6",
                   SplitMode::ByParts,
                   "6",
                   5.6,
                   {0, 5.6 / 6, 11.2 / 6, 2.8, 22.4 / 6, 28.0 / 6},
                   {}},
        LayoutCase{"OnePartOfHalfASecond", SplitMode::ByParts, "1", 0.6, {0}, {0.6}},
        LayoutCase{"TwoPartsOf1_4", SplitMode::ByParts, "2", 1.4, {}, {}},
        LayoutCase{"OnePartOfUnderHalfASecond", SplitMode::ByParts, "1", 0.4, {}, {}},
        LayoutCase{"NoNumberOfSeconds", SplitMode::ByParts, "2", std::nan(""), {}, {}},
        LayoutCase{"OnePart", SplitMode::ByParts, "1", 100, {0}, {100}},
        LayoutCase{"AsManyPartsAsSeconds", SplitMode::ByParts, "10", 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
        LayoutCase{"MorePartsThanSeconds", SplitMode::ByParts, "11", 10, {}, {}},
        LayoutCase{"AMillionParts", SplitMode::ByParts, "1000000", 10, {}, {}},
        LayoutCase{"TooLongANumber", SplitMode::ByParts, "99999999999999999999999", 10, {}, {}},
        LayoutCase{"ZeroParts", SplitMode::ByParts, "0", 100, {}, {}},
        LayoutCase{"NegativeParts", SplitMode::ByParts, "-3", 100, {}, {}},
        LayoutCase{"EmptyCount", SplitMode::ByParts, "", 100, {}, {}},
        LayoutCase{"NotANumber", SplitMode::ByParts, "6a", 100, {}, {}},
        LayoutCase{"NoDuration", SplitMode::ByParts, "6", 0, {}, {}},
        LayoutCase{"SixtiesOf150", SplitMode::BySeconds, "60", 150, {0, 60, 120}, {60, 60, 30}},
        LayoutCase{"SixtiesOf60", SplitMode::BySeconds, "60", 60, {}, {}},
        LayoutCase{"SixtiesOf61", SplitMode::BySeconds, "60", 61, {0, 60}, {60, 1}},
        // The last part takes the rest to the last fraction; a rest under half a second stays
        // with the part before it, as the source's whole seconds are counted.
        LayoutCase{"SixtiesOf150_7", SplitMode::BySeconds, "60", 150.7, {0, 60, 120}, {60, 60, 30.7}},
        LayoutCase{"SixtiesOf120_4", SplitMode::BySeconds, "60", 120.4, {0, 60}, {60, 60.4}},
        LayoutCase{"SixtiesOf120_6", SplitMode::BySeconds, "60", 120.6, {0, 60, 120}, {60, 60, 0.6}},
        LayoutCase{"SixtiesOf60_4", SplitMode::BySeconds, "60", 60.4, {}, {}},
        LayoutCase{"SixtiesOf60_6", SplitMode::BySeconds, "60", 60.6, {0, 60}, {60, 0.6}},
        LayoutCase{"SecondsLongerThanTheFile", SplitMode::BySeconds, "3600", 100, {}, {}},
        LayoutCase{"ZeroSeconds", SplitMode::BySeconds, "0", 100, {}, {}},
        LayoutCase{"SecondsOfNoDuration", SplitMode::BySeconds, "60", 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// The run is bound to the scripted port. SetUp points the port back at the run and records every
// SplitRun signal into the lists below, so tests assert on what was emitted and in what order.
class SplitRunTest : public ::testing::Test {
protected:
    test::TempHome home;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    test::ScriptedConvertPort control;
    test::ScriptedItems items;
    // Members are built in declaration order, and control is declared above run, so the port
    // exists before run takes it.
    SplitRun run{control};
    QStringList log, totals, currents;
    // One entry per finished signal, holding the flag it carried.
    QList<bool> finished;
    QList<bool> running;
    SplitSettings settings;

    void SetUp() override {
        PrepareDataFolders();
        SetPromptService(prompt);
        control.run = &run;
        // Keeps the text from the fourth colon-separated field on, so assertions compare tails
        // such as " - Success.".
        QObject::connect(&run, &SplitRun::logLine, [this](const QString& l) { log << l.section(':', 3); });
        QObject::connect(&run, &SplitRun::totalLabel, [this](const QString& t) { totals << t; });
        QObject::connect(&run, &SplitRun::currentLabel, [this](const QString& t) { currents << t; });
        QObject::connect(&run, &SplitRun::finished, [this](bool a) { finished << a; });
        QObject::connect(&run, &SplitRun::runningChanged, [this](bool r) { running << r; });
        settings.destFolder = home.file("out");
        settings.formatItem = "AVI - Audio-Video Interleave";
        QDir().mkpath(home.file("out"));
        // Row 1 has a title pattern with the extension tag; row 2 has one without. The tests
        // expect "HolidayTrip #1 AVI" and "second #2" from them.
        items.add("/m/Holiday.Trip.mov", {{"COL_TAG_TITLE", "[file_name] #[123] [convert_extension]"}});
        items.add("/m/second.mp4", {{"COL_TAG_TITLE", "[file_name] #[123]"}});
    }
    void TearDown() override { SetPromptService(nullptr); }
    // Row 1 by default. The result is Start's; the refusal tests show it is true even when the
    // split is refused, which is then reported through finished.
    bool start(SplitMode mode, const QString& number, int row = 1) {
        settings.mode = mode;
        settings.number = number;
        return run.Start(settings, SplitSourceOf(items, row));
    }
    // Returns at once when the run already ended inside Start. Otherwise the loop would wait for a
    // finished signal that was emitted earlier.
    void waitForEnd() {
        if (!run.isRunning()) return;
        QEventLoop loop;
        QObject::connect(&run, &SplitRun::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

} // namespace

// Parts of 12.5 s imply a 100 s source from the port: 100/8 = 12.5, so part 2 starts at 12.5 and
// part 8 at 87.5.
TEST_F(SplitRunTest, ByPartsMakesExactlyTheCountAsked) {
    ASSERT_TRUE(start(SplitMode::ByParts, "8", 2));
    waitForEnd();
    // A single finished(false) marks a normal end. The refusal and abort tests expect true
    // instead.
    ASSERT_EQ(finished, QList<bool>{false});
    // Opened once, for the whole split.
    EXPECT_EQ(control.opened, QStringList{"/m/second.mp4"});
    EXPECT_EQ(totals.first(), "Total (1/8)");
    EXPECT_EQ(totals.last(), "Total (8/8)");
    for (int i = 1; i <= 8; ++i)
        EXPECT_TRUE(FileExists(home.file("out/%1.AVI").arg(i))) << i;
    EXPECT_FALSE(FileExists(home.file("out/9.AVI")));
    ASSERT_EQ(control.starts.size(), 8);
    EXPECT_EQ(control.starts[1], 12.5);
    EXPECT_EQ(control.lengths[1], 12.5);
    EXPECT_EQ(control.starts[7], 87.5);
    EXPECT_EQ(control.lengths[7], 0); // the last part takes the rest
    // The tags are the source row's, expanded with its number.
    EXPECT_EQ(control.titles.value(0), "second #2");
    EXPECT_TRUE(currents.contains("Splitting - second.mp4"));
    // The split writes nothing into the items list.
    EXPECT_TRUE(items.shown.isEmpty());
    EXPECT_EQ(log.count(" - Success."), 8);
    EXPECT_EQ(log.last(), " - Done.");
    EXPECT_TRUE(prompt->asked.isEmpty());
}

// 5.3 s in three parts: starts 0, 1.7667 and 3.5333. The first two are 1.7667 long, and the last
// is given 0, meaning to the end.
TEST_F(SplitRunTest, PartsBeginBetweenWholeSecondsOfTheSourcesExactLength) {
    control.seconds = 5.3;
    ASSERT_TRUE(start(SplitMode::ByParts, "3"));
    waitForEnd();
    ASSERT_EQ(control.starts.size(), 3);
    const double third = 5.3 / 3;
    for (int i = 0; i < 3; ++i) {
        // Starts and lengths are optionals; both must be set before they are dereferenced below.
        ASSERT_TRUE(control.starts[i] && control.lengths[i]) << i;
        EXPECT_NEAR(*control.starts[i], i * third, 1e-9) << i;
        EXPECT_NEAR(*control.lengths[i], i < 2 ? third : 0, 1e-9) << i;
    }
    EXPECT_EQ(totals.last(), "Total (3/3)");
}

// 150 s by 60 s gives 3 parts, so the total label counts the parts made, not the typed number.
TEST_F(SplitRunTest, BySecondsCountsThePartsItMakes) {
    control.seconds = 150;
    ASSERT_TRUE(start(SplitMode::BySeconds, "60"));
    waitForEnd();
    EXPECT_EQ(totals.last(), "Total (3/3)");
    EXPECT_EQ(control.starts, (QList<std::optional<double>>{0, 60, 120}));
    EXPECT_EQ(control.titles.value(0), "HolidayTrip #1 AVI");
}

// Each case must end the run as Failed, with one message box and finished(true). Running must go
// true then false, and nothing may be written to the output folder.
TEST_F(SplitRunTest, RefusalsEndTheRunAndLeaveTheWindowIdle) {
    struct Case {
        SplitMode mode;
        QString number;
        double seconds;
        bool unopenable;
        QString message;
    };
    // The trailing seven spaces are part of the message and must match exactly.
    const QString tooSmall = "Source file length is to small." + QString(7, ' ');
    for (const Case& c : {Case{SplitMode::ByParts, "1000000", 10, false, tooSmall},
                          Case{SplitMode::ByParts, "-3", 100, false, tooSmall},
                          Case{SplitMode::ByParts, "", 100, false, tooSmall},
                          Case{SplitMode::BySeconds, "60", 60, false, tooSmall},
                          Case{SplitMode::BySeconds, "60", 60.4, false, tooSmall},
                          Case{SplitMode::ByParts, "6", 5.3, false, tooSmall},
                          Case{SplitMode::BySeconds, "60", 0, false, tooSmall},
                          Case{SplitMode::ByParts, "6", 100, true, "Error opening the source file."}}) {
        SCOPED_TRACE(c.number.toStdString() + " of " + std::to_string(c.seconds));
        // The fixture lives through the whole loop, so the recorders are cleared before each case.
        prompt->asked.clear();
        finished.clear();
        running.clear();
        control.seconds = c.seconds;
        control.unopenable = c.unopenable ? QStringList{"/m/Holiday.Trip.mov"} : QStringList{};
        ASSERT_TRUE(start(c.mode, c.number));
        waitForEnd();
        EXPECT_EQ(prompt->asked, QStringList{c.message});
        EXPECT_EQ(finished, QList<bool>{true}); // no end-of-batch actions
        EXPECT_EQ(running, (QList<bool>{true, false}));
        EXPECT_FALSE(run.isRunning());
        EXPECT_EQ(run.end(), run::RunEnd::Failed);
        EXPECT_TRUE(QDir(home.file("out")).isEmpty());
    }
}

TEST_F(SplitRunTest, OverwriteAnswersAndAbort) {
    WriteTextFile("old", home.file("out/2.AVI"));
    WriteTextFile("old", home.file("out/4.AVI"));
    prompt->push(PromptAnswer::No);     // 2.AVI stays
    prompt->push(PromptAnswer::Cancel); // 4.AVI: the split ends there
    ASSERT_TRUE(start(SplitMode::ByParts, "6"));
    waitForEnd();
    EXPECT_EQ(finished, QList<bool>{true});
    EXPECT_EQ(run.end(), run::RunEnd::Aborted);
    EXPECT_EQ(ReadTextFile(home.file("out/2.AVI")), "old");
    EXPECT_EQ(ReadTextFile(home.file("out/4.AVI")), "old");
    EXPECT_TRUE(FileExists(home.file("out/3.AVI")));
    EXPECT_FALSE(FileExists(home.file("out/5.AVI")));
    EXPECT_EQ(run.convertedCount(), 2);
    EXPECT_EQ(run.skippedCount(), 1);
}

// Part 1 succeeds and part 2 fails; part 3, beyond the script, still runs and writes 3.AVI. A
// failed part suppresses the Done line and shows the error box once.
TEST_F(SplitRunTest, AFailedPartIsLoggedAndTheNextFollows) {
    control.script = {test::ScriptedConvertPort::Succeed, test::ScriptedConvertPort::Fail};
    ASSERT_TRUE(start(SplitMode::ByParts, "3"));
    waitForEnd();
    EXPECT_EQ(finished, QList<bool>{false});
    EXPECT_EQ(control.starts.size(), 3);
    EXPECT_TRUE(FileExists(home.file("out/3.AVI")));
    EXPECT_FALSE(log.contains(" - Done."));
    EXPECT_TRUE(run.hadError());
    EXPECT_EQ(prompt->asked.size(), 1); // the error box, once
}

// With the picture copied, the second-to-last log line explains that cuts move to a key frame, and
// Done still closes the log.
TEST_F(SplitRunTest, ACopiedPictureSaysHowThePartsShift) {
    settings.videoCopied = true;
    ASSERT_TRUE(start(SplitMode::ByParts, "2"));
    waitForEnd();
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[log.size() - 2].contains("key frame at or before its start second"))
        << log.join('\n').toStdString();
    EXPECT_EQ(log.last(), " - Done.");
}
