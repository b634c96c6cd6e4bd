// `reelbatch-cli join` end to end on real clips of different sizes, frame rates and sample
// rates, the joined file read back with ffprobe; and at its edges: a killed run, a long name, a
// full disk.
#include "core/files/FileHelpers.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

using namespace rb;

namespace {
class CliJoin : public ::testing::Test {
protected:
    test::TempHome home;
    QStringList clips;
    void SetUp() override {
        QDir().mkpath(home.file("in"));
        struct Clip {
            const char* name;
            double seconds;
            QStringList args;
        };
        const Clip made[] = {
            {"a.mp4", 2.0, {"-s", "320x240", "-r", "25", "-ar", "44100"}},
            {"b.avi", 3.0, {"-s", "640x360", "-r", "30", "-ar", "48000", "-c:v", "mpeg4", "-c:a", "mp3"}},
            {"c.mkv", 1.5, {"-s", "176x144", "-r", "15", "-ar", "22050"}},
        };
        for (const Clip& c : made) {
            clips << home.file(QStringLiteral("in/") + c.name);
            ASSERT_TRUE(test::MakeClip(clips.last(), c.seconds, true, true, c.args));
        }
    }
    int cli(const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
        QString o, e;
        const int rc = test::RunProgram(RB_CLI, args, &o, &e, 600000);
        if (out) *out = o;
        if (err) *err = e;
        return rc;
    }
};
} // namespace

TEST_F(CliJoin, JoinsClipsOfDifferentKindsIntoOneFile) {
    const QString to = home.file("out");
    QDir().mkpath(to + "/tmp");
    WriteTextFile("mine", to + "/tmp/notes.txt"); // the user's own file in the work folder
    QString out, err;
    ASSERT_EQ(cli(QStringList{"join", "--scenario", "Video MP4 - Phones and Tablets", "--to", to} + clips,
                  &out, &err),
              0)
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains(" - Start bridging..."));
    EXPECT_TRUE(out.contains(" - Start joining..."));
    const QStringList made = QDir(to).entryList({"joined_file-*.mp4"}, QDir::Files);
    ASSERT_EQ(made.size(), 1) << QDir(to).entryList().join(",").toStdString();
    const QString joined = to + "/" + made[0];
    // Every item's picture and sound, in order: the sum of the three, and the sound to the end.
    const double total = 2.0 + 3.0 + 1.5;
    EXPECT_NEAR(test::Probe(joined, "format=duration").toDouble(), total, 0.5);
    EXPECT_NEAR(test::Probe(joined, "stream=duration", "a:0").toDouble(), total, 0.5);
    EXPECT_NEAR(test::Probe(joined, "stream=duration", "v:0").toDouble(), total, 0.5);
    // The run's folder is gone; the user's file stays.
    EXPECT_EQ(QDir(to + "/tmp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"notes.txt"});

    // Again, into another folder with a pattern of its own and an items list's worth of files.
    const QString to2 = home.file("out2");
    ASSERT_EQ(cli({"join", "--scenario", "Video AVI - Audio Video Interleave (DIVX)", "--to", to2, "--name",
                   "Both.[dest_extension]", clips[2], clips[0]},
                  &out, &err),
              0)
        << out.toStdString() << err.toStdString();
    EXPECT_NEAR(test::Probe(to2 + "/both.avi", "format=duration").toDouble(), 3.5, 0.5);
    EXPECT_FALSE(QFileInfo::exists(to2 + "/tmp")) << "an emptied work folder goes";
}

TEST_F(CliJoin, JoinsTheSameFileTwice) {
    const QString to = home.file("out");
    QString out, err;
    ASSERT_EQ(cli({"join", "--scenario", "Video AVI - Audio Video Interleave (DIVX)", "--to", to, "--name",
                   "twice.[dest_extension]", clips[0], clips[2], clips[0]},
                  &out, &err),
              0)
        << out.toStdString() << err.toStdString();
    EXPECT_FALSE(err.contains("Exists, skipped"))
        << "no bridge stands in the way of another: " << err.toStdString();
    const double total = 2.0 + 1.5 + 2.0;
    EXPECT_NEAR(test::Probe(to + "/twice.avi", "format=duration").toDouble(), total, 0.5);
    EXPECT_NEAR(test::Probe(to + "/twice.avi", "stream=duration", "a:0").toDouble(), total, 0.5);
    EXPECT_NEAR(test::Probe(to + "/twice.avi", "stream=duration", "v:0").toDouble(), total, 0.5);
    EXPECT_FALSE(QFileInfo::exists(to + "/tmp")) << "both bridges of the file are removed";
}

TEST_F(CliJoin, RefusesWhatCannotBeJoined) {
    QString out, err;
    EXPECT_EQ(cli({"join", "--help"}, &out), 0);
    EXPECT_TRUE(out.contains("Usage: reelbatch-cli join"));
    EXPECT_EQ(cli({"join", "--scenario", "Video MP4 - Phones and Tablets", "--to", home.file("o"), clips[0]},
                  &out, &err),
              1);
    EXPECT_TRUE(err.contains("Nothing to join"));
    EXPECT_EQ(cli({"join", "--scenario", "No such", "--to", home.file("o"), clips[0], clips[1]}, &out, &err),
              2);
    EXPECT_EQ(cli({"join", "--scenario", "Video MP4 - Phones and Tablets", clips[0], clips[1]}, &out, &err),
              2)
        << "no destination folder";
    // A bridge that cannot be made: the join reports the missing bridge file and ends.
    const QString empty = home.file("in/empty.mp4");
    WriteFileAtomic(empty, QByteArray());
    EXPECT_EQ(
        cli({"join", "--scenario", "Video MP4 - Phones and Tablets", "--to", home.file("o"), clips[0], empty},
            &out, &err),
        1);
    EXPECT_TRUE(out.contains("Cannot open source file:-1 (-5)")) << out.toStdString();
    EXPECT_TRUE(err.contains("Not joined: " + empty + "\n")) << "the item that failed is named";
    EXPECT_FALSE(err.contains("Not joined: " + clips[0]));
    EXPECT_TRUE(QDir(home.file("o")).entryList({"joined_file-*"}, QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.file("o/tmp"))) << "a failed run takes its folder away too";
}

// With --overwrite no a file at the joined file's name stays as it is, and the join is not
// reported as made.
TEST_F(CliJoin, ATakenNameIsNotReplacedWithOverwriteNo) {
    const QString to = home.file("out");
    QDir().mkpath(to);
    WriteTextFile("mine", to + "/taken.avi");
    QString out, err;
    EXPECT_EQ(cli({"join", "--scenario", "Video AVI - Audio Video Interleave (DIVX)", "--to", to, "--name",
                   "taken.[dest_extension]", "--overwrite", "no", clips[0], clips[2]},
                  &out, &err),
              1)
        << out.toStdString();
    EXPECT_TRUE(err.contains("Exists, skipped: " + to + "/taken.avi")) << err.toStdString();
    EXPECT_FALSE(out.contains("Joined ")) << out.toStdString();
    EXPECT_EQ(ReadTextFile(to + "/taken.avi"), "mine");
    EXPECT_FALSE(QFileInfo::exists(to + "/tmp"));
}

// A join stopped while it bridges: by Ctrl-C it removes its folder itself; killed it leaves the
// folder, and a join of other clips of the same names into the same destination takes none of
// it and removes it.
TEST_F(CliJoin, AStoppedJoinLeavesNothingTheNextOneTakes) {
    QDir().mkpath(home.file("long"));
    QDir().mkpath(home.file("short"));
    const QStringList small{"-s", "160x120", "-r", "25"};
    ASSERT_TRUE(test::MakeClip(home.file("long/a.mp4"), 4.0, true, true, small));
    ASSERT_TRUE(test::MakeClip(home.file("long/b.mp4"), 60.0, true, true, small));
    ASSERT_TRUE(test::MakeClip(home.file("short/a.mp4"), 2.0, true, true, small));
    ASSERT_TRUE(test::MakeClip(home.file("short/b.mp4"), 3.0, true, true, small));
    const QString to = home.file("out");
    const QStringList join{"join",
                           "--scenario",
                           "Video AVI - Audio Video Interleave (DIVX)",
                           "--to",
                           to,
                           "--name",
                           "joined.[dest_extension]"};
    // The run folders holding a first bridge.
    auto firstBridges = [&] {
        QStringList found;
        for (const QString& run : QDir(to + "/tmp").entryList({"run-*"}, QDir::Dirs))
            if (QFileInfo::exists(to + "/tmp/" + run + "/1-a.mp4.mpeg")) found << to + "/tmp/" + run;
        return found;
    };
    // Stopped once the first bridge is made, while the second one is.
    auto stopWhileBridging = [&](QProcess& p, int signal) {
        p.start(RB_CLI, join + QStringList{home.file("long/a.mp4"), home.file("long/b.mp4")});
        if (!p.waitForStarted(-1)) return false;
        while (firstBridges().isEmpty() && !p.waitForFinished(20)) {
        }
        if (p.state() != QProcess::Running) return false;
        ::kill(pid_t(p.processId()), signal);
        p.waitForFinished(-1);
        return true;
    };

    QProcess interrupted;
    ASSERT_TRUE(stopWhileBridging(interrupted, SIGINT)) << "the join ended before it could be stopped";
    EXPECT_EQ(interrupted.exitCode(), 130);
    EXPECT_FALSE(QFileInfo::exists(to + "/tmp")) << "Ctrl-C leaves nothing behind";

    QProcess killed;
    ASSERT_TRUE(stopWhileBridging(killed, SIGKILL)) << "the join ended before it could be killed";
    const QStringList dead = firstBridges();
    ASSERT_EQ(dead.size(), 1);

    QString out, err;
    ASSERT_EQ(cli(join + QStringList{home.file("short/a.mp4"), home.file("short/b.mp4")}, &out, &err), 0)
        << out.toStdString() << err.toStdString();
    EXPECT_FALSE(err.contains("Exists, skipped")) << err.toStdString();
    EXPECT_NEAR(test::Probe(to + "/joined.avi", "format=duration").toDouble(), 2.0 + 3.0, 0.5);
    EXPECT_FALSE(QFileInfo::exists(dead[0])) << "the killed join's folder is removed";
    EXPECT_FALSE(QFileInfo::exists(to + "/tmp"));
}

// A source name of 255 bytes, the most the file system takes, joins like any other.
TEST_F(CliJoin, ASourceNameOf255BytesJoins) {
    const QString longName = home.file("in/" + QString(251, 'x') + ".mp4");
    ASSERT_TRUE(QFile::copy(clips[2], longName));
    const QString to = home.file("out");
    QString out, err;
    EXPECT_EQ(cli({"join", "--scenario", "Video AVI - Audio Video Interleave (DIVX)", "--to", to, "--name",
                   "long.[dest_extension]", clips[0], longName},
                  &out, &err),
              0)
        << out.toStdString() << err.toStdString();
    EXPECT_FALSE(out.contains("Cannot convert to selected format")) << out.toStdString();
    EXPECT_NEAR(test::Probe(to + "/long.avi", "format=duration").toDouble(), 2.0 + 1.5, 0.5);
    EXPECT_FALSE(QFileInfo::exists(to + "/tmp"));
}

// A destination whose disk is full, or that cannot be written at all: the system's reason is
// told (not advice about codecs), the exit status is 1, and nothing is left behind; items that
// failed are named.
TEST_F(CliJoin, AnUnwritableDestinationIsToldAsSuch) {
    QDir().mkpath(home.file("small"));
    auto mounted = [&](const QString& options) {
        return QStringList{"-m",
                           "--",
                           "sh",
                           "-c",
                           "mount -t tmpfs -o " + options +
                               " tmpfs \"$1\" || exit 99; dir=$1; shift; \"$@\"; rc=$?; "
                               "echo \"left: $(ls -A \"$dir\")\"; exit $rc",
                           "sh",
                           home.file("small")};
    };
    if (test::RunProgram("unshare", mounted("size=96k") + QStringList{"true"}) != 0)
        GTEST_SKIP() << "no private mounts here";
    const struct {
        const char* options;
        const char* reason;
        bool itemsNamed;
    } cases[] = {// the bridges (a line each) fit; the joined file does not, and no item is to blame
                 {"size=96k", "No space left on device", false},
                 {"ro,size=96k", "Read-only file system", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        QString out, err;
        EXPECT_EQ(test::RunProgram("unshare",
                                   mounted(c.options) + QStringList{RB_CLI, "join", "--scenario",
                                                                    "Video MP4 - Phones and Tablets", "--to",
                                                                    home.file("small"), clips[0], clips[1]},
                                   &out, &err),
                  1);
        EXPECT_TRUE((out + err).contains(c.reason)) << out.toStdString() << err.toStdString();
        EXPECT_FALSE(out.contains("Cannot convert to selected format")) << out.toStdString();
        EXPECT_EQ(err.contains("Not joined: " + clips[0] + "\n") &&
                      err.contains("Not joined: " + clips[1] + "\n"),
                  c.itemsNamed)
            << err.toStdString();
        EXPECT_FALSE(err.contains("is not there")) << err.toStdString();
        EXPECT_TRUE(out.endsWith("left: \n")) << out.toStdString();
    }
}
