// What a batch run shows of real conversions: a source that ended early is logged and still
// counts as converted; a full destination is named in the log and in the error box.
#include "MediaTestUtil.h"
#include "core/convert/BatchRun.h"
#include "core/convert/cVideoPort.h"
#include "core/files/FileHelpers.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Prompt.h"
#include "support/ScriptedConvertPort.h"

#include <QDir>
#include <QRegularExpression>
#include <QEventLoop>
#include <QFile>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::test;

namespace {

class ConvertRun : public ::testing::Test {
protected:
    TempHome home;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    cVideoPort control;
    ScriptedItems items;
    BatchRun run{control, items};
    QStringList log;
    RunSettings settings;

    void SetUp() override {
        PrepareDataFolders();
        SetPromptService(prompt);
        control.attach(run);
        QObject::connect(&run, &BatchRun::logLine, [this](const QString& l) { log << l.section(':', 3); });
        settings.destFolder = home.file("out");
        settings.namePattern = "[file_name].[convert_extension]";
        settings.formatItem = "AVI - Audio-Video Interleave";
        settings.control.OutputFormat = 1;
        QDir().mkpath(home.file("out"));
    }
    void TearDown() override { SetPromptService(nullptr); }
    void runToTheEnd() {
        QEventLoop loop;
        QObject::connect(&run, &BatchRun::finished, &loop, &QEventLoop::quit);
        ASSERT_TRUE(run.Start(settings));
        loop.exec();
    }
};

TEST_F(ConvertRun, SourceThatEndedEarlyIsLoggedAndCountsAsConverted) {
    ASSERT_TRUE(MakeMedia(home.file("ten.mp4"),
                          {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=10", "-f", "lavfi",
                           "-i", "sine=duration=10", "-pix_fmt", "yuv420p", "-movflags", "+faststart"}));
    QFile whole(home.file("ten.mp4"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile cut(home.file("cut.mp4"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(whole.size() / 2));
    cut.close();
    items.add(home.file("cut.mp4"));

    runToTheEnd();
    EXPECT_EQ(log,
              (QStringList{" - Opening cut.mp4", " - Start convert...",
                           "The source ended early, at 0:00:04 of 0:00:10.", " - Success.", " - Done."}));
    EXPECT_FALSE(BatchRun::RunErrorFlag());
    EXPECT_EQ(items.shown[1].last(), "Done.");
    EXPECT_TRUE(FileExists(home.file("out/cut.avi")));
    EXPECT_TRUE(prompt->asked.isEmpty());
}

TEST_F(ConvertRun, FullDestinationIsNamedInTheLogAndTheErrorBox) {
    ASSERT_TRUE(MakeMedia(home.file("four.wav"), {"-f", "lavfi", "-i", "sine=duration=4", "-ac", "2"}));
    items.add(home.file("four.wav"));
    const QString tiny = home.file("tiny");
    ASSERT_TRUE(QDir().mkpath(tiny));
    if (RunProgram("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", tiny}) != 0)
        GTEST_SKIP() << "mounting a small file system is not permitted here";
    struct Unmount {
        QString dir;
        ~Unmount() { RunProgram("umount", {dir}); }
    } unmount{tiny};
    settings.destFolder = tiny;
    settings.formatItem = "WAV - Waveform Audio Format";
    settings.control.OutputFormat = 13;

    runToTheEnd();
    // The log line is the first line and the code, then the file the error is about.
    EXPECT_FALSE(log.filter(QRegularExpression("^Writing the output file failed: No space left on device\\. "
                                               "\\(2\\): Destination: .*four\\.wav$"))
                     .isEmpty())
        << log.join('\n').toStdString();
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_TRUE(
        prompt->asked[0].startsWith("Erorr:Writing the output file failed: No space left on device. (2)"))
        << prompt->asked[0].toStdString();
    EXPECT_TRUE(BatchRun::RunErrorFlag());
    EXPECT_FALSE(QFile::exists(tiny + "/four.wav"));
}

} // namespace
