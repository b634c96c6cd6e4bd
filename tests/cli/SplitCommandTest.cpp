/*
 * Runs the split command of the command-line program as a separate process on clips generated with
 * ffmpeg, inside a temporary home. The fixture builds a 20-second 96x64 picture with a 440 Hz
 * tone, and its helpers run the program, build split arguments for the "A General" scenario, and
 * list output folders. Each test checks the exit code, the messages on stdout or stderr, and the
 * files left behind: their names, their lengths as probed, and that no partial or temporary file
 * survives failure or interruption.
 */
#include "core/lists/ItemsListFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

using namespace rb;

namespace {
class CliSplit : public ::testing::Test {
protected:
    test::TempHome home;
    QString clip;
    void SetUp() override {
        QDir().mkpath(home.file("in"));
        clip = home.file("in/Trip clip.mp4");
        // Two lavfi inputs give the clip both a picture and a sound stream, each 20 s long.
        ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=20", "-f",
                                     "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=20"},
                                    clip));
    }
    // Both streams are always captured; out and err are filled only when given.
    int cli(const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
        QString o, e;
        const int rc = test::RunProgram(RB_CLI, args, &o, &e);
        if (out) *out = o;
        if (err) *err = e;
        return rc;
    }
    // rest follows the fixed options, so a test can add the mode, the source, or a "--".
    QStringList split(const QString& to, const QStringList& rest) {
        return QStringList{"split", "--scenario", "A General", "--to", to} + rest;
    }
    QStringList files(const QString& folder) {
        // Hidden files are listed too, so dot-named temporary files would show up in the
        // comparisons.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    double seconds(const QString& path) { return test::Probe(path, "format=duration").toDouble(); }
};
} // namespace

TEST_F(CliSplit, SplitsAFileByPartsAndBySeconds) {
    QString out, err;
    // 20 s in 4 parts gives four parts of about 5 s, named 1.AVI to 4.AVI.
    ASSERT_EQ(cli(split(home.file("four"), {"--parts", "4", clip}), &out, &err), 0)
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains(" - Opening Trip clip.mp4"));
    EXPECT_TRUE(out.contains("Total (4/4)"));
    EXPECT_TRUE(out.contains(" - Done."));
    EXPECT_TRUE(out.contains("4 parts of Trip clip.mp4 made in")) << out.toStdString();
    ASSERT_EQ(files(home.file("four")), (QStringList{"1.AVI", "2.AVI", "3.AVI", "4.AVI"}));
    double sum = 0;
    for (const QString& f : files(home.file("four"))) {
        const double d = seconds(home.file("four/" + f));
        EXPECT_NEAR(d, 5.0, 0.25) << f.toStdString();
        sum += d;
    }
    EXPECT_NEAR(sum, seconds(clip), 0.5);

    // "--" ends the options, so the clip's path is taken as the source. 20 s cut every 8 s gives
    // 8, 8 and 4 s, so the last part is checked for 4 s.
    ASSERT_EQ(cli(split(home.file("eights"), {"--seconds", "8", "--", clip}), &out, &err), 0)
        << err.toStdString();
    ASSERT_EQ(files(home.file("eights")), (QStringList{"1.AVI", "2.AVI", "3.AVI"}));
    EXPECT_NEAR(seconds(home.file("eights/3.AVI")), 4.0, 0.25);
}

// Parts of a source whose length is no whole number of seconds: each is a third of it, to
// within a frame of the output (a sound frame of 1152 samples for MP3).
TEST_F(CliSplit, PartsAreEqualToWithinAFrame) {
    QString out, err;
    const QString tone = home.file("in/tone.mp3");
    ASSERT_TRUE(
        test::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=5.3"}, tone));
    // 5.3 s in three parts gives about 1.767 s each. At 44100 Hz one MP3 frame is 1152/44100,
    // about 0.026 s, which is the allowed error.
    ASSERT_EQ(
        cli({"split", "--scenario", "Audio MP3 - 192 kbps", "--to", home.file("tones"), "--parts", "3", tone},
            &out, &err),
        0)
        << out.toStdString() << err.toStdString();
    ASSERT_EQ(files(home.file("tones")), (QStringList{"1.MP3", "2.MP3", "3.MP3"}));
    for (const QString& f : files(home.file("tones"))) {
        SCOPED_TRACE(f.toStdString());
        const QString part = home.file("tones/" + f);
        // An MP3 file's duration counts the encoder's delay, which it states as its start time
        // and a player skips; what is left is the sound, padded to a whole frame.
        const double sound = test::Probe(part, "stream=duration", "a:0").toDouble() -
                             test::Probe(part, "stream=start_time", "a:0").toDouble();
        const double frame = 1152.0 / test::Probe(part, "stream=sample_rate", "a:0").toDouble();
        EXPECT_NEAR(sound, 5.3 / 3, frame);
    }

    // A picture at 25 frames a second: 5.32 seconds (133 frames) in three parts of 44 or 45.
    const QString video = home.file("in/short.mp4");
    ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=5.3"}, video));
    ASSERT_EQ(cli({"split", "--scenario", "Video MP4 - Phones and Tablets", "--to", home.file("pictures"),
                   "--parts", "3", video},
                  &out, &err),
              0)
        << out.toStdString() << err.toStdString();
    // -count_frames decodes the stream and counts the pictures actually read, rather than trusting
    // the container's header.
    auto frames = [](const QString& path) {
        QString counted;
        test::RunProgram("ffprobe",
                         {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_frames", "-of", "default=nw=1:nk=1", path},
                         &counted);
        return counted.trimmed().toInt();
    };
    ASSERT_EQ(files(home.file("pictures")), (QStringList{"1.MP4", "2.MP4", "3.MP4"}));
    QList<int> counts;
    for (const QString& f : files(home.file("pictures")))
        counts << frames(home.file("pictures/" + f));
    const auto [fewest, most] = std::minmax_element(counts.begin(), counts.end());
    // 133 pictures split as 44, 44 and 45, so no two parts may differ by more than one picture.
    EXPECT_LE(*most - *fewest, 1) << counts[0] << " " << counts[1] << " " << counts[2];
    // Together they hold the source's pictures, give or take one at a cut.
    EXPECT_NEAR(counts[0] + counts[1] + counts[2], frames(video), 2);
}

TEST_F(CliSplit, ARowOfAListWithItsTags) {
    QString out, err;
    // list add writes the row to data/Main/trip.flst in the temporary home, where it is edited
    // directly.
    ASSERT_EQ(cli({"list", "add", "trip", clip}, &out, &err), 0) << err.toStdString();
    const QString listPath = home.file("data/Main/trip.flst");
    ItemsListContent c = ReadItemsListFile(listPath);
    ASSERT_EQ(c.items.size(), 1u);
    c.items[0].TagTitle = "[file_name] #[123]";
    // The row's own range is not the split's.
    c.items[0].RangeAll = "0";
    c.items[0].RangeStart = "1";
    c.items[0].RangeLen = "1";
    ASSERT_TRUE(WriteItemsListFile(listPath, c.items));
    ASSERT_EQ(cli(split(home.file("list"), {"--parts", "2", "--list", "trip", "--row", "1"}), &out, &err), 0)
        << out.toStdString() << err.toStdString();
    // The title tag is built from the row's template. The first part is still half of the 20 s
    // source, so the row's range of 1..1 is not applied.
    EXPECT_EQ(test::Probe(home.file("list/2.AVI"), "format_tags=title"), "Trip clip #1");
    EXPECT_NEAR(seconds(home.file("list/1.AVI")), 10.0, 0.25);
    // Asking for a row the list does not have counts as a usage error, exit 2.
    EXPECT_EQ(cli(split(home.file("list"), {"--parts", "2", "--list", "trip", "--row", "2"}), &out, &err), 2);
    EXPECT_TRUE(err.contains("has no row 2")) << err.toStdString();
}

TEST_F(CliSplit, BadNumbersAndUsage) {
    QString out, err;
    // Every number the split cannot use, including 20 s on a 20 s source, gives exit 1 with the
    // same message. A missing source gives exit 1 too, while wrong combinations of arguments give
    // exit 2 with the usage text. In every case the destination stays empty.
    const struct {
        QStringList args;
        int code;
        const char* says;
    } cases[] = {
        {{"--parts", "0", clip}, 1, "Source file length is to small."},
        {{"--parts", "-3", clip}, 1, "Source file length is to small."},
        {{"--parts", "", clip}, 1, "Source file length is to small."},
        {{"--parts", "1000000", clip}, 1, "Source file length is to small."},
        {{"--seconds", "20", clip}, 1, "Source file length is to small."},
        {{"--parts", "2", home.file("in/gone.mp4")}, 1, "Error opening the source file."},
        {{clip}, 2, "Usage:"},
        {{"--parts", "2", "--seconds", "5", clip}, 2, "Usage:"},
        {{"--parts", "2", clip, clip}, 2, "Usage:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(cli(split(home.file("bad"), c.args), &out, &err), c.code);
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_TRUE(files(home.file("bad")).isEmpty());
    }
    // Both the command's own help and the general help exit with 0.
    ASSERT_EQ(cli({"split", "--help"}, &out, &err), 0);
    EXPECT_TRUE(out.contains("--parts N"));
    ASSERT_EQ(cli({"--help"}, &out, &err), 0);
    EXPECT_TRUE(out.contains("split (--parts N | --seconds S)"));
}

TEST_F(CliSplit, CtrlCStopsWithNothingHalfWritten) {
    const QString longClip = home.file("in/long.mp4");
    // A 120 s picture at 640x480 makes the split run long enough to interrupt.
    ASSERT_TRUE(
        test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=120"}, longClip));
    QProcess p;
    p.start(RB_CLI, split(home.file("stopped"), {"--parts", "3", longClip}));
    ASSERT_TRUE(p.waitForStarted());
    // Once the first part is being written.
    while (p.state() == QProcess::Running &&
           QDir(home.file("stopped")).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty())
        p.waitForFinished(1);
    // Must still be running, so the signal arrives while a part is being written.
    ASSERT_EQ(p.state(), QProcess::Running);
    ::kill(pid_t(p.processId()), SIGINT);
    p.waitForFinished(-1);
    EXPECT_EQ(p.exitCode(), 130);
    // After Ctrl-C, exit 130 and an empty folder: the .part file is removed, not left or renamed.
    EXPECT_EQ(files(home.file("stopped")), QStringList{});
}

TEST_F(CliSplit, AFullDestinationLeavesOnlyWholeParts) {
    QDir().mkpath(home.file("small"));
    // unshare -m gives a private mount namespace, and a 160 KiB tmpfs is mounted over the small
    // folder. Running "true" inside shows whether this is allowed here.
    const QStringList mount{"-m",
                            "--",
                            "sh",
                            "-c",
                            "mount -t tmpfs -o size=160k tmpfs \"$1\" && shift && exec \"$@\"",
                            "sh",
                            home.file("small")};
    if (test::RunProgram("unshare", mount + QStringList{"true"}) != 0)
        GTEST_SKIP() << "no private mounts here";
    // $0 and $1 are both the small folder. After the program runs, the script writes the tmpfs
    // contents to small.list and copies each file out to small.copy-NAME, because the tmpfs
    // vanishes with the namespace. The exit code passed back is the program's.
    const QString script = "mount -t tmpfs -o size=160k tmpfs \"$1\" && shift && \"$@\"; rc=$?; "
                           "ls -A \"$0\" > \"$0.list\"; for f in \"$0\"/*; do [ -e \"$f\" ] && cp \"$f\" "
                           "\"$0.copy-${f##*/}\"; done; exit $rc";
    QString out, err;
    const int rc = test::RunProgram("unshare",
                                    {"-m", "--", "sh", "-c", script, home.file("small"), home.file("small"),
                                     RB_CLI, "split", "--scenario", "A General", "--to", home.file("small"),
                                     "--parts", "4", clip},
                                    &out, &err);
    EXPECT_EQ(rc, 1) << out.toStdString() << err.toStdString();
    // The write failure is reported on stdout and ends the run with 1.
    EXPECT_TRUE(out.contains("No space left on device")) << out.toStdString();
    // What was left in the folder: whole parts under their names, no temporary files.
    QFile list(home.file("small.list"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // Every name left on the full disk must be a finished .AVI part of about 5 s (20 s / 4),
    // checked through its copy.
    for (const QString& name : QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts)) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(name.endsWith(".AVI"));
        EXPECT_NEAR(seconds(home.file("small.copy-" + name)), 5.0, 0.25);
    }
}
