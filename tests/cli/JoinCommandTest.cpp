// `reelbatch-cli join` end to end on real clips of different sizes, frame rates and sample
// rates, the joined file read back with ffprobe.
#include "core/files/FileHelpers.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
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
    // The temporary files are gone; the user's file stays.
    EXPECT_EQ(QDir(to + "/tmp").entryList(QDir::Files), QStringList{"notes.txt"});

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
    EXPECT_TRUE(QDir(home.file("o")).entryList({"joined_file-*"}, QDir::Files).isEmpty());
}
