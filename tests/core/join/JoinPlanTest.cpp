// The joiner's run through the machine every tool shares, with a scripted conversion control
// (which writes a small file for each output) and the real joining engine: the stages in turn,
// each run in a folder of its own, the refusals, a failed bridge ending the run at the join,
// abort while bridging, and the working files removed without touching the user's own.
#include "core/convert/OutputNaming.h"
#include "core/files/FileHelpers.h"
#include "core/join/JoinRun.h"
#include "core/scenarios/QStringPrinter.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Prompt.h"
#include "support/ScriptedConvertPort.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace rb;

namespace {

struct Joiner {
    test::TempHome home;
    test::ScriptedConvertPort control;
    test::ScriptedItems items;
    JoinRun run{control, items};
    QStringList log, labels, stages;
    QList<int> overallMax;
    QList<bool> finished;

    Joiner() {
        PrepareDataFolders();
        control.run = &run;
        QObject::connect(&run, &run::RunMachine::logLine,
                         [this](const QString& l) { log << l.section(':', 3); });
        QObject::connect(&run, &run::RunMachine::currentLabel, [this](const QString& l) { labels << l; });
        QObject::connect(&run, &run::RunMachine::overallBar,
                         [this](int, int max, const QString&) { overallMax << max; });
        QObject::connect(&run, &run::RunMachine::finished, [this](bool a) { finished << a; });
    }
    QString dest() const { return home.file("out/"); }
    JoinSettings settings() {
        JoinSettings s;
        s.destFolder = dest();
        s.namePattern = kDefaultJoinedFileName;
        s.listName = "Holiday";
        s.destFormatItem = "AVI - Audio Video Interleave";
        s.destination.OutputFormat = 7;
        s.bridge.OutputFormat = 5;
        s.onStage = [this](JoinStage st) { stages << QString::number(int(st)); };
        return s;
    }
    bool start() { return run.Start(settings()); }
    void waitEnd() {
        while (finished.isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
};

class JoinPlans : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    void SetUp() override { SetPromptService(prompt); }
    void TearDown() override { SetPromptService(nullptr); }
};

TEST_F(JoinPlans, BridgesJoinsAndConvertsInTurn) {
    Joiner j;
    QDir().mkpath(j.home.file("out"));
    j.items.add("/m/a.mp4", {{"COL_TAG_TITLE", "[file_name] [123]"}});
    j.items.add("/m/b.avi");
    j.items.add("/m/c.mov");
    ASSERT_TRUE(j.start());
    j.waitEnd();
    EXPECT_EQ(j.finished, QList<bool>{false});
    EXPECT_EQ(j.stages, QStringList({"1", "2", "3"}));
    // Every item into its bridge file in the run's own folder, the bridging scenario first,
    // then the destination's.
    const QString work = j.run.workFolder();
    EXPECT_TRUE(work.startsWith(j.dest() + "tmp/run-")) << work.toStdString();
    const QString joined = work + "TempJoinedFile.mpeg";
    EXPECT_EQ(j.control.opened, QStringList({"/m/a.mp4", "/m/b.avi", "/m/c.mov", joined}));
    EXPECT_EQ(j.control.applied.OutputFormat, 7);
    EXPECT_EQ(j.control.applies, 2);
    // The joined file holds the three bridge files in order.
    EXPECT_EQ(ReadTextFile(joined), "x\r\nx\r\nx");
    EXPECT_TRUE(j.items.shown.isEmpty()) << "the joiner writes no progress into the items list";
    // The final file takes row 1's tags, and no range.
    EXPECT_EQ(j.control.titles.last(), "a 1");
    EXPECT_FALSE(j.control.starts.last().has_value());
    EXPECT_TRUE(j.labels.contains("Bridging - b.avi"));
    EXPECT_TRUE(j.labels.contains("Joining - 3-c.mov.mpeg"));
    EXPECT_TRUE(j.labels.contains("Finishing - This may take some time, please wait... "));
    const QStringList expectedLog = {" - Opening a.mp4",
                                     " - Start bridging...",
                                     " - Success.",
                                     " - Opening b.avi",
                                     " - Start bridging...",
                                     " - Success.",
                                     " - Opening c.mov",
                                     " - Start bridging...",
                                     " - Success.",
                                     " - Done.",
                                     " - Start joining...",
                                     " - Opening " + joined,
                                     " - Start convert...",
                                     " - Success.",
                                     " - Done."};
    QStringList log = j.log;
    log.removeAll("Aborted");
    EXPECT_EQ(log, expectedLog);
    // The overall bar counts 100 per item while bridging and joining, then the one conversion.
    EXPECT_EQ(j.overallMax.first(), 300);
    EXPECT_EQ(j.overallMax.last(), 100);
    const QDir out(j.dest());
    const QStringList made = out.entryList({"joined_file-*.avi"}, QDir::Files);
    EXPECT_EQ(made.size(), 1);
    EXPECT_TRUE(j.run.failedRows().isEmpty());

    // The next run works in a folder of its own and takes the last one's away as it starts.
    j.finished.clear();
    ASSERT_TRUE(j.start());
    j.waitEnd();
    EXPECT_NE(j.run.workFolder(), work);
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_EQ(ReadTextFile(j.run.workFolder() + "TempJoinedFile.mpeg"), "x\r\nx\r\nx");

    // Removing the run's files leaves the user's file beside them.
    WriteTextFile("mine", j.dest() + "tmp/notes.txt");
    j.run.RemoveWorkFiles();
    EXPECT_EQ(QDir(j.dest() + "tmp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"notes.txt"});
}

// A run reads only the working files it wrote: files at the names an earlier join used and the
// folder of a join that was killed are never taken for its bridges, nothing is asked about
// them, and the killed join's folder goes. A file listed twice gets a bridge for each place.
TEST_F(JoinPlans, ARunReadsOnlyWhatItWrote) {
    Joiner j;
    const QString tmp = j.dest() + "tmp/";
    // The folder of a process that is gone.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const QString dead = tmp + QStringLiteral("run-%1-0/").arg(gone);
    QDir().mkpath(dead);
    for (const char* name : {"1-a.mp4.mpeg", "3-a.mp4.mpeg", "TempJoinedFile.mpeg"})
        WriteTextFile("stale", dead + name);
    // Files of the user's, or of an older join, at the names bridges once had.
    WriteTextFile("kept", tmp + "3-a.mp4.mpeg");
    WriteTextFile("kept", tmp + "TempJoinedFile.mpeg");
    j.items.add("/m/a.mp4");
    j.items.add("/m/b.avi");
    j.items.add("/m/a.mp4");
    ASSERT_TRUE(j.start());
    EXPECT_FALSE(QFileInfo::exists(dead)) << "the killed join's folder goes as the next one starts";
    j.waitEnd();
    EXPECT_EQ(j.run.end(), run::RunEnd::Completed);
    EXPECT_TRUE(prompt->asked.isEmpty()) << prompt->asked.join('\n').toStdString();
    EXPECT_EQ(ReadTextFile(j.run.workFolder() + "TempJoinedFile.mpeg"), "x\r\nx\r\nx");
    EXPECT_TRUE(j.labels.contains("Joining - 1-a.mp4.mpeg"));
    EXPECT_TRUE(j.labels.contains("Joining - 3-a.mp4.mpeg"));
    j.run.RemoveWorkFiles();
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"3-a.mp4.mpeg", "TempJoinedFile.mpeg"}));
    EXPECT_EQ(ReadTextFile(tmp + "3-a.mp4.mpeg"), "kept");
    EXPECT_EQ(ReadTextFile(tmp + "TempJoinedFile.mpeg"), "kept");
}

TEST_F(JoinPlans, FewerThanTwoItemsIsNothingToJoin) {
    Joiner j;
    j.items.add("/m/a.mp4");
    EXPECT_FALSE(j.start());
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0],
              "Nothing to join.\r\n\r\nAdd more then one file to the 'Holiday' items list.             ");
    EXPECT_FALSE(QFileInfo::exists(j.dest())) << "nothing starts, no folder is made";
}

TEST_F(JoinPlans, AFailedBridgeEndsTheRunAtTheJoin) {
    Joiner j;
    QDir().mkpath(j.home.file("out"));
    j.items.add("/m/a.mp4");
    j.items.add("/m/b.mp4");
    j.control.script = {test::ScriptedConvertPort::Succeed, test::ScriptedConvertPort::Fail};
    ASSERT_TRUE(j.start());
    j.waitEnd();
    EXPECT_EQ(j.finished, QList<bool>{true});
    EXPECT_EQ(j.run.end(), run::RunEnd::Failed);
    EXPECT_EQ(j.stages, QStringList({"1", "2"})) << "no conversion of a join that failed";
    EXPECT_TRUE(j.log.contains("Cannot open source file:-1 (-5)"));
    EXPECT_EQ(j.labels.last(), "Cannot open source file:-1 (-5)");
    EXPECT_EQ(j.run.failedRows(), QList<int>{2}) << "the item that failed is known";
    EXPECT_FALSE(QFileInfo::exists(j.run.workFolder() + "TempJoinedFile.mpeg")) << "no torn joined file";
}

TEST_F(JoinPlans, AbortWhileBridgingEndsTheRunBeforeTheJoin) {
    Joiner j;
    QDir().mkpath(j.home.file("out"));
    j.items.add("/m/a.mp4");
    j.items.add("/m/b.mp4");
    j.control.script = {test::ScriptedConvertPort::Succeed, test::ScriptedConvertPort::Hang};
    ASSERT_TRUE(j.start());
    while (j.control.opened.size() < 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    j.run.AbortNow();
    j.waitEnd();
    EXPECT_EQ(j.finished, QList<bool>{true});
    EXPECT_EQ(j.run.end(), run::RunEnd::Aborted);
    EXPECT_EQ(j.stages, QStringList({"1"}));
    EXPECT_FALSE(QFileInfo::exists(j.run.workFolder() + "TempJoinedFile.mpeg"));
    EXPECT_TRUE(j.run.failedRows().isEmpty()) << "an item the abort stopped did not fail";
}

} // namespace
