// reelbatch-cli burn end to end, with the image drive: real clips, the image read back.
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace rb;

namespace {
// Each test runs the built command-line program in a fresh temporary home, with two sources made
// by ffmpeg. One is a 6-second 96x64 test video with a 440 Hz tone, in a file name with a space.
// The other is a 5-second 880 Hz MP3.
class CliBurn : public ::testing::Test {
protected:
    test::TempHome home;
    QString clip, tone;
    void SetUp() override {
        QDir().mkpath(home.file("in"));
        clip = home.file("in/Trip clip.mp4");
        ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=6", "-f",
                                     "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=6"},
                                    clip));
        tone = home.file("in/tone.mp3");
        ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=880:duration=5"}, tone));
    }
    // Runs RB_CLI with the arguments and returns its exit status. Output and errors are copied out
    // only when asked for.
    int cli(const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
        QString o, e;
        const int rc = test::RunProgram(RB_CLI, args, &o, &e);
        if (out) *out = o;
        if (err) *err = e;
        return rc;
    }
    // File names sorted by name, hidden ones included and folders left out, so a leftover tmpcd
    // folder never shows in these lists.
    QStringList files(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};
} // namespace

TEST_F(CliBurn, WritesTheImageOfFilesAndOfAListsItems) {
    QString out, err;
    ASSERT_EQ(cli({"burn", "--list-drives"}, &out, &err), 0) << err.toStdString();
    // No CD writer on this machine: the image drive is the only one, and always the last.
    EXPECT_TRUE(out.trimmed().endsWith(": Disc image (BIN/CUE)")) << out.toStdString();

    const QString disc = home.file("disc");
    QDir().mkpath(disc + "/tmpcd");
    // A file of the user's in the temporary folder stays.
    QFile mine(disc + "/tmpcd/keep.txt");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();
    // Both tracks converted at once still go onto the disc in the order given.
    ASSERT_EQ(cli({"burn", "--drive", "image", "--jobs", "2", "--image", disc + "/one.cue", clip, tone}, &out,
                  &err),
              0)
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("Wrote 2 tracks into " + disc + "/one.cue")) << out.toStdString();
    EXPECT_TRUE(out.contains("Closing session..."));
    // Only the image's two files remain. The converted tracks are gone from tmpcd, which keeps
    // just the user's file.
    EXPECT_EQ(files(disc), (QStringList{"one.bin", "one.cue"}));
    EXPECT_EQ(files(disc + "/tmpcd"), QStringList{"keep.txt"});
    // 6 and 5 seconds: 450 and 375 sectors, and the few hundredths more that AAC and MP3 decode to.
    QFile cue(disc + "/one.cue");
    ASSERT_TRUE(cue.open(QIODevice::ReadOnly));
    // The sheet ends with "\r\n", so the split gives five lines and an empty sixth.
    const QStringList lines = QString::fromUtf8(cue.readAll()).split("\r\n");
    ASSERT_EQ(lines.size(), 6) << lines.join('|').toStdString();
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"FILE \"one.bin\" BINARY", "  TRACK 01 AUDIO",
                                            "    INDEX 01 00:00:00", "  TRACK 02 AUDIO"}));
    ASSERT_TRUE(lines[4].startsWith("    INDEX 01 00:06:")) << lines[4].toStdString();
    // CD audio holds 75 sectors of 2352 bytes a second, and the cue time reads
    // minutes:seconds:sectors. So "00:06:03" starts track 2 at 453 sectors, the first track's
    // length, allowed at most 6 sectors over its 450.
    const qint64 first = 450 + lines[4].right(2).toInt();
    EXPECT_LE(first, 456);
    // The second track is whatever the .bin holds past the first, so its 375 sectors may grow by
    // up to 4.
    const qint64 second = QFileInfo(disc + "/one.bin").size() / 2352 - first;
    EXPECT_EQ(QFileInfo(disc + "/one.bin").size() % 2352, 0);
    EXPECT_GE(second, 375);
    EXPECT_LE(second, 379);

    // A list's items with their ranges: the clip's first two seconds, padded to four.
    ASSERT_EQ(cli({"list", "add", "trip", clip, tone}, &out, &err), 0) << err.toStdString();
    ASSERT_EQ(cli({"list", "set", "trip", "1", "--start", "00:00:01", "--until", "00:00:03"}, &out, &err), 0)
        << err.toStdString();
    ASSERT_EQ(cli({"burn", "--drive", "image", "--image", disc + "/two.cue", "--list", "trip"}, &out, &err),
              0)
        << out.toStdString() << err.toStdString();
    // The 2-second range is 150 sectors, padded to 300. The tone converts to the same length as
    // before, so the .bin is exactly those two tracks.
    EXPECT_EQ(QFileInfo(disc + "/two.bin").size(), (300 + second) * 2352);
}

// Each case gives the expected exit status: 0 for help, 2 for wrong use, 1 for a run that made
// nothing. None of them may leave a file in the disc folder.
TEST_F(CliBurn, HelpAndBadInputAreSaidWithTheirExitStatus) {
    const QString disc = home.file("disc");
    QDir().mkpath(disc);
    const QString bad = home.file("in/bad.avi");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not media");
    f.close();
    const struct {
        QStringList args;
        int status;
        const char* says; // in the output or the errors
    } cases[] = {
        {{"burn", "--help"}, 0, "Exit status: 0 when the disc or image was made of every item"},
        {{"burn", "--drive", "image", "-h"}, 0, "Usage: reelbatch-cli burn --list-drives"},
        {{"burn"}, 2, "Usage: reelbatch-cli burn"},
        {{"burn", "--drive", "7", clip}, 2, "There is no drive 7"},
        {{"burn", "--speed", "fast", clip}, 2, "The speed must be a number"},
        {{"burn", "--jobs", "0", clip}, 2, "bad argument '--jobs'"},
        {{"burn", "--drive", "image", "--list", "nosuch"}, 2, "No items list at"},
        {{"burn", "--drive", "image", "--image", home.file("none/x.cue"), clip}, 1, "is not there"},
        {{"burn", "--drive", "image", "--image", disc + "/bad.cue", bad}, 1, "Nothing was burnt"},
    };
    for (const auto& c : cases) {
        QString out, err;
        EXPECT_EQ(cli(c.args, &out, &err), c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE((out + err).contains(c.says)) << c.args.join(' ').toStdString() << "\n"
                                                  << (out + err).toStdString();
    }
    EXPECT_TRUE(files(disc).isEmpty());
}

namespace {
// Returns empty when the file cannot be opened, which the comparisons below count as a mismatch.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// True only when every byte was written.
bool Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

TEST_F(CliBurn, AnImageTakesOnlyFreeNamesAndNeverASource) {
    const QString d = home.file("names");
    QDir().mkpath(d);
    // The user's files at the names the images would take; the sources among them.
    for (const char* name : {"old.cue", "old.bin", "half.bin", "keep.wav", "yes.cue", "yes.bin"})
        ASSERT_TRUE(Put(d + "/" + name, QByteArray("user's ") + name));
    ASSERT_TRUE(QFile::copy(tone, d + "/self.wav"));
    ASSERT_TRUE(QFile::copy(tone, d + "/song.bin"));
    const QByteArray self = ReadAll(d + "/self.wav"), song = ReadAll(d + "/song.bin");
    // `made` lists the only names a case may add. Everything else in the folder must be the same
    // after the run.
    const struct {
        QStringList args;
        int status;
        const char* says;
        QStringList made; // new files of the image
    } cases[] = {
        {{"--image", d + "/old.cue", "--overwrite", "no", tone}, 1, "Exists, not replaced: ", {}},
        // The .bin's name counts as much as the cue sheet's.
        {{"--image", d + "/half.cue", tone}, 1, "Exists, not replaced: ", {}},
        // A name that is no cue sheet's gets ".cue".
        {{"--image", d + "/keep.wav", tone}, 0, "Wrote 1 tracks into ", {"keep.wav.bin", "keep.wav.cue"}},
        {{"--image", d + "/self.wav", "--overwrite", "no", d + "/self.wav"},
         0,
         "Wrote 1 tracks",
         {"self.wav.bin", "self.wav.cue"}},
        // Leave to replace is no leave to write over a source.
        {{"--image", d + "/song.cue", "--overwrite", "yes", d + "/song.bin"},
         1,
         "it is one of the files to burn",
         {}},
        {{"--image", d + "/yes.cue", "--overwrite", "yes", tone}, 0, "Wrote 1 tracks into ", {}},
        // A name of 255 bytes has no room for ".cue": said before anything is converted.
        {{"--image", d + "/" + QString(251, 'a') + ".wav", tone}, 1, "File name too long", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QStringList before = files(d);
        QString out, err;
        EXPECT_EQ(cli(QStringList{"burn", "--drive", "image"} + c.args, &out, &err), c.status);
        EXPECT_TRUE((out + err).contains(c.says)) << (out + err).toStdString();
        QStringList now = files(d);
        // With the new names removed, the list must equal the one from before, so any other file
        // made or removed fails the case. A file replaced in place, as yes.cue is, leaves the list
        // unchanged and is checked by its content at the end.
        for (const QString& f : c.made)
            now.removeOne(f);
        EXPECT_EQ(now, before);
        for (const QString& f : c.made)
            EXPECT_TRUE(ReadAll(d + "/" + f).size() > 0) << f.toStdString();
    }
    // Refused and declined cases left the user's bytes as they were, and both sources are
    // unchanged.
    for (const char* name : {"old.cue", "old.bin", "half.bin", "keep.wav"})
        EXPECT_EQ(ReadAll(d + "/" + name), QByteArray("user's ") + name);
    EXPECT_EQ(ReadAll(d + "/self.wav"), self);
    EXPECT_EQ(ReadAll(d + "/song.bin"), song);
    // With --overwrite yes the cue sheet was replaced, and it names its own .bin.
    EXPECT_TRUE(ReadAll(d + "/yes.cue").startsWith("FILE \"yes.bin\" BINARY"));
    EXPECT_EQ(ReadAll(d + "/yes.bin").size() % 2352, 0);
    EXPECT_TRUE(ReadAll(d + "/self.wav.cue").startsWith("FILE \"self.wav.bin\" BINARY"));
}

// 4860 seconds is 81:00, and the 5-second tone makes it 1:21:05, against room for 80 minutes.
TEST_F(CliBurn, MoreSoundThanTheDiscTakesIsRefusedBeforeConverting) {
    // 81 minutes of silence, small and quick to make.
    const QString longOne = home.file("in/long.flac");
    // Mono silence at 8 kHz keeps the FLAC small.
    ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "4860"}, longOne));
    const QString d = home.file("long");
    QDir().mkpath(d);
    QString out, err;
    EXPECT_EQ(cli({"burn", "--drive", "image", "--image", d + "/x.cue", tone, longOne}, &out, &err), 1);
    EXPECT_TRUE(err.contains("The items play for 1:21:05, and the disc has room for 1:20:00."))
        << err.toStdString();
    EXPECT_TRUE(err.contains("--yes")) << err.toStdString();
    // No "Opening" in the output, no image files and no tmpcd folder show that nothing was
    // converted.
    EXPECT_FALSE(out.contains("Opening")) << out.toStdString();
    EXPECT_TRUE(files(d).isEmpty());
    EXPECT_FALSE(QDir(d + "/tmpcd").exists());
}

// An item that cannot be read is left out and named. The others still go into the image, and the
// run exits 1.
TEST_F(CliBurn, AnItemLeftOutIsNamedAndFailsTheRun) {
    const QString bad = home.file("in/bad.avi");
    ASSERT_TRUE(Put(bad, "not media"));
    const QString d = home.file("mixed");
    QDir().mkpath(d);
    QString out, err;
    EXPECT_EQ(cli({"burn", "--drive", "image", "--image", d + "/mix.cue", bad, tone}, &out, &err), 1);
    EXPECT_TRUE(out.contains("Wrote 1 tracks into " + d + "/mix.cue")) << out.toStdString();
    EXPECT_TRUE(err.contains("Left out: " + bad)) << err.toStdString();
    // The tracks went with the run, and the folder they were in.
    EXPECT_EQ(files(d), (QStringList{"mix.bin", "mix.cue"}));
    EXPECT_FALSE(QDir(d + "/tmpcd").exists());
}
