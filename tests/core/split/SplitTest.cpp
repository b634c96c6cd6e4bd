#include "core/files/FileHelpers.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Prompt.h"
#include "core/split/SplitRun.h"
#include "support/ScriptedConvertPort.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QEventLoop>
#include <gtest/gtest.h>

using namespace rb;

namespace {

struct LayoutCase {
    const char* name;
    SplitMode mode;
    const char* number;
    int total;
    std::vector<int> starts; // empty: refused
    std::vector<int> lengths;
};

std::ostream& operator<<(std::ostream& os, const LayoutCase& c) {
    return os << c.name;
}

class Layout : public ::testing::TestWithParam<LayoutCase> {};

} // namespace

TEST_P(Layout, PartsOfTheSource) {
    const LayoutCase& c = GetParam();
    const std::vector<SplitPart> parts = LayOutSplit(c.mode, QString::fromLatin1(c.number), c.total);
    std::vector<int> starts, lengths;
    for (const SplitPart& p : parts) {
        starts.push_back(p.start);
        lengths.push_back(p.length);
    }
    EXPECT_EQ(starts, c.starts);
    if (!c.lengths.empty()) {
        EXPECT_EQ(lengths, c.lengths);
    }
    // Parts follow one another with no gap and cover the source.
    int at = 0;
    for (const SplitPart& p : parts) {
        EXPECT_EQ(p.start, at);
        EXPECT_GE(p.length, 1);
        at += p.length;
    }
    if (!parts.empty() && c.mode == SplitMode::ByParts) {
        EXPECT_EQ(at, c.total);
    }
    if (!parts.empty() && c.mode == SplitMode::BySeconds) {
        EXPECT_GE(at, c.total);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Split, Layout,
    ::testing::Values(
        LayoutCase{
            "SixPartsOf100", SplitMode::ByParts, "6", 100, {0, 16, 33, 50, 66, 83}, {16, 17, 17, 16, 17, 17}},
        LayoutCase{"EightPartsOf100", SplitMode::ByParts, "8", 100, {0, 12, 25, 37, 50, 62, 75, 87}, {}},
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
        LayoutCase{"SixtiesOf150", SplitMode::BySeconds, "60", 150, {0, 60, 120}, {60, 60, 60}},
        LayoutCase{"SixtiesOf60", SplitMode::BySeconds, "60", 60, {}, {}},
        LayoutCase{"SixtiesOf61", SplitMode::BySeconds, "60", 61, {0, 60}, {60, 60}},
        LayoutCase{"SecondsLongerThanTheFile", SplitMode::BySeconds, "3600", 100, {}, {}},
        LayoutCase{"ZeroSeconds", SplitMode::BySeconds, "0", 100, {}, {}},
        LayoutCase{"SecondsOfNoDuration", SplitMode::BySeconds, "60", 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

class SplitRunTest : public ::testing::Test {
protected:
    test::TempHome home;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    test::ScriptedConvertPort control;
    test::ScriptedItems items;
    SplitRun run{control};
    QStringList log, totals, currents;
    QList<bool> finished;
    QList<bool> running;
    SplitSettings settings;

    void SetUp() override {
        PrepareDataFolders();
        SetPromptService(prompt);
        control.run = &run;
        QObject::connect(&run, &SplitRun::logLine, [this](const QString& l) { log << l.section(':', 3); });
        QObject::connect(&run, &SplitRun::totalLabel, [this](const QString& t) { totals << t; });
        QObject::connect(&run, &SplitRun::currentLabel, [this](const QString& t) { currents << t; });
        QObject::connect(&run, &SplitRun::finished, [this](bool a) { finished << a; });
        QObject::connect(&run, &SplitRun::runningChanged, [this](bool r) { running << r; });
        settings.destFolder = home.file("out");
        settings.formatItem = "AVI - Audio-Video Interleave";
        QDir().mkpath(home.file("out"));
        items.add("/m/Holiday.Trip.mov", {{"COL_TAG_TITLE", "[file_name] #[123] [convert_extension]"}});
        items.add("/m/second.mp4", {{"COL_TAG_TITLE", "[file_name] #[123]"}});
    }
    void TearDown() override { SetPromptService(nullptr); }
    bool start(SplitMode mode, const QString& number, int row = 1) {
        settings.mode = mode;
        settings.number = number;
        return run.Start(settings, SplitSourceOf(items, row));
    }
    void waitForEnd() {
        if (!run.isRunning()) return;
        QEventLoop loop;
        QObject::connect(&run, &SplitRun::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

} // namespace

TEST_F(SplitRunTest, ByPartsMakesExactlyTheCountAsked) {
    ASSERT_TRUE(start(SplitMode::ByParts, "8", 2));
    waitForEnd();
    ASSERT_EQ(finished, QList<bool>{false});
    // Opened once, for the whole split.
    EXPECT_EQ(control.opened, QStringList{"/m/second.mp4"});
    EXPECT_EQ(totals.first(), "Total (1/8)");
    EXPECT_EQ(totals.last(), "Total (8/8)");
    for (int i = 1; i <= 8; ++i)
        EXPECT_TRUE(FileExists(home.file("out/%1.AVI").arg(i))) << i;
    EXPECT_FALSE(FileExists(home.file("out/9.AVI")));
    ASSERT_EQ(control.starts.size(), 8);
    EXPECT_EQ(control.starts[1], 12);
    EXPECT_EQ(control.lengths[1], 13);
    EXPECT_EQ(control.starts[7], 87);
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

TEST_F(SplitRunTest, BySecondsCountsThePartsItMakes) {
    control.seconds = 150;
    ASSERT_TRUE(start(SplitMode::BySeconds, "60"));
    waitForEnd();
    EXPECT_EQ(totals.last(), "Total (3/3)");
    EXPECT_EQ(control.starts, (QList<std::optional<int>>{0, 60, 120}));
    EXPECT_EQ(control.titles.value(0), "HolidayTrip #1 AVI");
}

TEST_F(SplitRunTest, RefusalsEndTheRunAndLeaveTheWindowIdle) {
    struct Case {
        SplitMode mode;
        QString number;
        int seconds;
        bool unopenable;
        QString message;
    };
    const QString tooSmall = "Source file length is to small." + QString(7, ' ');
    for (const Case& c : {Case{SplitMode::ByParts, "1000000", 10, false, tooSmall},
                          Case{SplitMode::ByParts, "-3", 100, false, tooSmall},
                          Case{SplitMode::ByParts, "", 100, false, tooSmall},
                          Case{SplitMode::BySeconds, "60", 60, false, tooSmall},
                          Case{SplitMode::BySeconds, "60", 0, false, tooSmall},
                          Case{SplitMode::ByParts, "6", 100, true, "Error opening the source file."}}) {
        SCOPED_TRACE(c.number.toStdString() + " of " + std::to_string(c.seconds));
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

TEST_F(SplitRunTest, ACopiedPictureSaysHowThePartsShift) {
    settings.videoCopied = true;
    ASSERT_TRUE(start(SplitMode::ByParts, "2"));
    waitForEnd();
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[log.size() - 2].contains("key frame at or before its start second"))
        << log.join('\n').toStdString();
    EXPECT_EQ(log.last(), " - Done.");
}
