// reelbatch-cli probe, end to end on real files.
#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rb::test;

namespace {

struct Result {
    int exitCode = -1;
    QString out;
    bool crashed = false;
};

Result runProbe(const QString& folder, const QStringList& files) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(REELBATCH_CLI), QStringList{"probe"} + files);
    p.waitForFinished(-1);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            p.exitStatus() != QProcess::NormalExit};
}

TEST(ProbeCommand, PrintsTheInformationPanelPerFile) {
    QTemporaryDir dir;
    // Relative names reach the program as they are: a leading dash, quotes, blanks, non-ASCII.
    const QString odd = QString::fromUtf8("-dash 'q' \"d\" ä.mp3");
    // The two clips differ only in the third argument, and the checks below treat the file it
    // makes under the odd name as sound only, with empty video rows.
    ASSERT_TRUE(MakeClip(dir.filePath("clip.mp4"), 1, true, true, {"-pix_fmt", "yuv420p"}));
    ASSERT_TRUE(MakeClip(dir.filePath(odd), 1, false, true));
    QFile junk(dir.filePath("junk.avi"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 copies of one byte, which is not a media file. It is left out of the first run, so only
    // the second run sees it.
    junk.write(QByteArray(4096, '\x5a'));
    junk.close();

    // The command runs inside the folder, so both names are passed relative, exactly as written.
    Result r = runProbe(dir.path(), {"clip.mp4", odd});
    EXPECT_EQ(r.exitCode, 0);
    // The clip's block must come first, with these three rows in this order.
    const QString clipBlock = "File Name: clip.mp4\n"
                              "Total Time: 0:00:01\n"
                              "File Size: ";
    EXPECT_TRUE(r.out.startsWith(clipBlock)) << r.out.toStdString();
    for (const char* line : {"\nVideo Codec: H.264\n", "\nVideo Resolution: 320x240\n",
                             "\nVideo FPS: 25 fps\n", "\nAudio Codec: AAC\n", "\nAudio Sample: 44100 Hz\n"})
        EXPECT_TRUE(r.out.contains(line)) << line;
    EXPECT_TRUE(r.out.contains(QRegularExpression("\nBitrate: \\d+ kbps\n")));
    EXPECT_TRUE(r.out.contains(QRegularExpression("\nAudio Bitrate: \\d+ kbps\n")));
    // The sound file: its name as given, and empty video rows.
    EXPECT_TRUE(r.out.contains("\n\nFile Name: " + odd + "\n"));
    EXPECT_TRUE(
        r.out.contains("\nVideo Codec: \nVideo Resolution: \nVideo FPS: \nBitrate: \nAudio Codec: MP3\n"));
    // Exactly two blocks, one per file asked for, so the junk file in the folder was not picked
    // up.
    EXPECT_EQ(r.out.count("File Name: "), 2);

    // One unreadable file makes the exit code 1, but every file is still reported in the order
    // given. A file that does not exist gets the same "not supported" block as the junk one.
    r = runProbe(dir.path(), {"junk.avi", "clip.mp4", "missing.mp4"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.startsWith("File Name: junk.avi\nFormat is not supported.\n\nFile Name: clip.mp4\n"));
    EXPECT_TRUE(r.out.endsWith("File Name: missing.mp4\nFormat is not supported.\n"));
}

} // namespace

TEST(ProbeCommand, EffectsScriptsShowTheirResultOrTheLineAtFault) {
    QTemporaryDir dir;
    ASSERT_TRUE(MakeClip(dir.filePath("clip.mp4"), 1, true, true, {"-pix_fmt", "yuv420p"}));
    auto write = [&](const QString& name, const QString& effect) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#The files:\r\nFile1 = Directshowsource(\"" + dir.filePath("clip.mp4") +
                 "\")\r\nvideoclip = File1\r\n\r\n#The effects:\r\nvideoclip = " + effect +
                 "\r\n\r\n#Return the results:\r\nreturn videoclip\r\n")
                    .toUtf8());
    };
    write("turned.avs", "TurnLeft (videoclip)");
    write("soften.avs", "TemporalSoften (videoclip, 4, 4, 8)");
    const Result r = runProbe(dir.path(), {"turned.avs", "soften.avs"});
    EXPECT_EQ(r.exitCode, 1);
    // TurnLeft swaps the clip's 320x240 to 240x320, which proves the script really ran on the
    // clip.
    EXPECT_TRUE(r.out.contains("\nVideo Resolution: 240x320\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith("File Name: soften.avs\nFormat is not supported.\n"
                               "Reason: line 6: unknown function TemporalSoften\n"))
        << r.out.toStdString();
}

TEST(ProbeCommand, LongEffectsScriptsAreReadOrRefusedWithTheirLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(MakeClip(dir.filePath("clip.mp4"), 1, true, true, {"-pix_fmt", "yuv420p"}));
    const QByteArray head = "#The files:\r\nFile1 = Directshowsource(\"" + dir.filePath("clip.mp4").toUtf8() +
                            "\")\r\nvideoclip = File1\r\n\r\n#The effects:\r\n"; // effects from line 6
    const struct {
        const char* name;
        QByteArray line;
        int times;
        const char* expected;
    } cases[] = {
        {"flips.avs", "videoclip = FlipHorizontal (videoclip)", 10000,
         "Reason: line 262: a script may apply at most 256 effects\n"},
        // The doubling is stopped where it passes the join limit.
        {"joins.avs", "videoclip = videoclip ++ videoclip", 10000,
         "Reason: line 14: a script may join at most 256 clips\n"},
        {"most-flips.avs", "videoclip = FlipHorizontal (videoclip)", 256, "\nVideo Resolution: 320x240\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(dir.filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head + (c.line + "\r\n").repeated(c.times) +
                "\r\n#Return the results:\r\nreturn videoclip\r\n");
        f.close();
        const Result r = runProbe(dir.path(), {c.name});
        // With 10000 lines, the run must end normally rather than crash while reading or refusing
        // the script.
        EXPECT_FALSE(r.crashed);
        EXPECT_TRUE(r.out.contains(c.expected)) << r.out.toStdString();
    }
}
