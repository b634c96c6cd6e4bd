// reelbatch-cli on the files of the data folder: items lists shared with other processes,
// lists that are not what they seem, a full disk, scenario files that would stop a reader.
#include "core/lists/ItemsListFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

using namespace rb;

namespace {

// Returns "<missing>" rather than empty bytes when the file cannot be opened, so a missing file
// never compares equal to expected content that happens to be empty.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // An ASSERT inside a void helper ends only this helper; the calling test keeps running after
    // the failure is recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// code stays -1 when the program did not exit normally, so a crash never passes for exit code 0 or
// 1.
struct Result {
    int code = -1;
    QString out, err;
};

class CliDataFiles : public ::testing::Test {
protected:
    test::TempHome home;
    QString clip;
    // Each test gets a fresh home and a one-second clip at in/clip.mp4, which every add and
    // convert below uses as its good source.
    void SetUp() override {
        QDir().mkpath(home.file("in"));
        clip = home.file("in/clip.mp4");
        ASSERT_TRUE(test::MakeClip(clip, 1));
    }
    // The program in `cwd`, or through `wrapper` (a program and its arguments put first).
    Result cli(const QStringList& args, const QString& cwd = {}, const QStringList& wrapper = {}) {
        QProcess p;
        if (!cwd.isEmpty()) p.setWorkingDirectory(cwd);
        // With a wrapper such as {"bash", "-c", script, "bash"}, the call becomes bash -c script
        // bash RB_CLI args. The second "bash" fills $0, so "$@" in the script is exactly the
        // program and its arguments.
        if (wrapper.isEmpty())
            p.start(RB_CLI, args);
        else
            p.start(wrapper.first(), wrapper.mid(1) + QStringList{RB_CLI} + args);
        // -1 waits with no timeout; a hang in the program hangs the test rather than being read as
        // a result.
        p.waitForFinished(-1);
        Result r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    // Another copy of the clip, so it counts as another file.
    QString copyOfClip(const QString& name) {
        // A distinct name makes the list take it as a separate source from clip, though the bytes
        // are the same.
        const QString to = home.file("in/" + name);
        EXPECT_TRUE(QFile::copy(clip, to));
        return to;
    }
    // Records as a list holds them, with sources that need not be there.
    static std::vector<ItemRecord> records(int n, const QString& folder) {
        std::vector<ItemRecord> out;
        for (int i = 1; i <= n; ++i) {
            ItemRecord r = ItemRecord::NewItem();
            // "2" is the type these tests expect for video items; sound items get "3".
            r.Type = QStringLiteral("2");
            r.ItemName = QStringLiteral("clip %1.avi").arg(i);
            r.Source = folder + r.ItemName;
            // i % 10 keeps the seconds to one digit: i = 12 gives "0:00:02".
            r.Time = QStringLiteral("0:00:0%1").arg(i % 10);
            r.Info = QStringLiteral("Video: mpeg4 640x480 25 fps, Audio: mp3 44100 Hz stereo");
            out.push_back(r);
        }
        return out;
    }
};

} // namespace

TEST_F(CliDataFiles, AListNameIsAListOfTheListsFolder) {
    const QString cwd = home.file("work");
    QDir().mkpath(cwd);
    const QByteArray notes = "Buy milk\r\nCall Anna\r\n";
    writeRaw(cwd + "/notes", notes);

    // A bare name resolves to data/Main/notes.flst under the home, not to the text file "notes" in
    // cwd, which must stay byte for byte as written.
    Result r = cli({"list", "add", "notes", clip}, cwd);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(readAll(cwd + "/notes"), notes);
    EXPECT_EQ(ReadItemsListFile(home.file("data/Main/notes.flst")).items.size(), 1u);
    r = cli({"list", "show", "notes"}, cwd);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.contains("1 items")) << r.out.toStdString();

    // Named as a path, the text file is refused and left as it is.
    for (const QStringList& args :
         {QStringList{"list", "add", "./notes", clip}, QStringList{"list", "show", "./notes"}}) {
        // The same word written as a path points at the text file, so both add and show exit 1 and
        // leave it untouched.
        r = cli(args, cwd);
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(cwd + "/notes is not an items list")) << r.err.toStdString();
    }
    EXPECT_EQ(readAll(cwd + "/notes"), notes);
}

TEST_F(CliDataFiles, AListThatCannotBeReadIsNeitherTakenForEmptyNorWrittenOver) {
    const QString huge = home.file("huge.flst");
    {
        QFile f(huge); // 4 GB, sparse
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing an empty file makes it sparse, so 4 GiB of size costs almost no disk space.
        ASSERT_TRUE(f.resize(4LL * 1024 * 1024 * 1024));
    }
    QDir().mkpath(home.file("folder.flst"));
    const struct {
        QString path, reason;
    } cases[] = {
        {huge,
         "cannot be read: File too large for an items list (4096 MB; a list file holds at most 256 MB)"},
        {home.file("folder.flst"), "cannot be read: Is a directory"},
    };
    for (const auto& c : cases) {
        for (const QStringList& args :
             {QStringList{"list", "add", c.path, clip}, QStringList{"list", "show", c.path}}) {
            const Result r = cli(args);
            EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
            EXPECT_TRUE(r.err.contains("The list " + c.path + " " + c.reason)) << r.err.toStdString();
        }
    }
    // convert reads the list through the same check, so it fails with the same size reason.
    const Result r = cli({"convert", "--scenario", "A General", "--list", huge});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("The list " + huge + " " + cases[0].reason)) << r.err.toStdString();
    // The size is unchanged, so none of the five runs truncated or rewrote the unreadable list.
    EXPECT_EQ(QFileInfo(huge).size(), 4LL * 1024 * 1024 * 1024);
}

TEST_F(CliDataFiles, RecordsWhoseSourcesAreAwayStay) {
    // The drive holding the sources is not mounted.
    const QString list = home.file("away.flst");
    // None of these sources exist, because the path names a mount point that is not there.
    const QByteArray before = ItemsListBytes(records(3, "/media/unmounted-drive/"));
    writeRaw(list, before);
    const Result r = cli({"list", "add", list, clip});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("1 added")) << r.out.toStdString();
    const QByteArray after = readAll(list);
    // Everything except the last two bytes of the old file must come first unchanged, so the new
    // record is appended rather than the list being rebuilt.
    EXPECT_TRUE(after.startsWith(before.chopped(2))) << after.toStdString();
    // KeepEverySource is passed so that the count of 4 includes the three records under the absent
    // drive.
    const ItemsListContent c = ReadItemsListFile(list, KeepEverySource);
    ASSERT_EQ(c.items.size(), 4u);
    EXPECT_EQ(c.items[3].Source, clip);
}

TEST_F(CliDataFiles, AddsRunningAtOnceKeepEveryItem) {
    const QString list = home.file("data/Main/R.flst");
    // This first add creates the list, so the seven concurrent adds below all append to an
    // existing file: 1 + 7 = 8 items.
    ASSERT_EQ(cli({"list", "add", "R", clip}).code, 0);
    QStringList clips;
    for (int i = 1; i <= 7; ++i)
        clips << copyOfClip(QStringLiteral("at once %1.mp4").arg(i));
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const QString& c : clips) {
        runs.push_back(std::make_unique<QProcess>());
        // All processes are started before any is waited on, so their reads and writes of R.flst
        // overlap.
        runs.back()->start(RB_CLI, {"list", "add", "R", c});
    }
    for (auto& p : runs) {
        p->waitForFinished(-1);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const ItemsListContent c = ReadItemsListFile(list);
    ASSERT_EQ(c.items.size(), 8u);
    QStringList sources;
    for (const ItemRecord& r : c.items)
        sources << r.Source;
    for (const QString& s : clips + QStringList{clip})
        EXPECT_TRUE(sources.contains(s)) << s.toStdString();
}

TEST_F(CliDataFiles, AFileSizeLimitFailsTheAddAndKeepsTheList) {
    // A list of 19 items, about 11 KB, may not grow past 4 KB: its new copy cannot be written.
    const QString list = home.file("nineteen.flst");
    const QByteArray before = ItemsListBytes(records(19, home.file("in/")));
    // Over 8 KB guarantees that even a trimmed copy cannot fit under the 4 KB limit set below.
    ASSERT_GT(before.size(), 8 * 1024);
    writeRaw(list, before);
    ASSERT_EQ(cli({"list", "show", list}).code, 0); // the data folder and settings are made
    const Result r = cli({"list", "add", list, clip}, {},
                         {"bash", "-c", "ulimit -f 4; trap '' XFSZ; exec \"$@\"", "bash"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("The list " + list + " cannot be written: File too large"))
        << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("added")) << r.out.toStdString();
    EXPECT_EQ(readAll(list), before);
    // Hidden files are listed too, so a leftover temporary copy next to the list would fail this
    // check.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList{"nineteen.flst"});
}

TEST_F(CliDataFiles, AFullDiskFailsTheAddAndKeepsTheList) {
    const QString disk = home.file("disk");
    QDir().mkpath(disk);
    // Mounting needs privileges, so without them the test is skipped rather than failed.
    if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here";
    struct Unmount {
        QByteArray at;
        // MNT_DETACH unmounts even if something still holds the mount; it runs on every exit path,
        // including failed ASSERTs.
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(disk)};

    const QString list = disk + "/R.flst";
    const QByteArray before = ItemsListBytes(records(19, home.file("in/")));
    writeRaw(list, before);
    // Fill what is left of the disk.
    {
        QFile fill(disk + "/fill");
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'f');
        // Each block is flushed so that ENOSPC shows up at once; the loop stops on the first short
        // write or failed flush, leaving the disk full.
        while (fill.write(block) == block.size() && fill.flush()) {
        }
    }
    const Result r = cli({"list", "add", list, clip});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("cannot be written: No space left on device")) << r.err.toStdString();
    EXPECT_EQ(readAll(list), before);
    // Only the list and the filler remain, so no partial new copy of the list was left on the full
    // disk.
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"R.flst", "fill"}));
}

TEST_F(CliDataFiles, ScenarioFilesThatWouldStopAReaderAreRefusedOrRead) {
    // This run creates data/Scens and its scenario files, including the MP3 one copied below.
    ASSERT_EQ(cli({"scenarios"}).code, 0);
    const QString scens = home.file("data/Scens/");
    const QString pipe = home.file("pipe");
    // Opening a FIFO for reading blocks until a writer appears, and none ever does. The program
    // must report the scenario as unreadable, not wait on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(pipe, scens + "Pipe.xml"));
    Result r = cli({"convert", "--scenario", "Pipe", "--to", home.file("out"), clip});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("The scenario 'Pipe' cannot be read:\n2\nError reading from file/stream"))
        << r.err.toStdString();

    // 150000 nested elements inside one text field; the scenario must still load and convert, with
    // exit 0.
    const int depth = 150000;
    QByteArray deep = readAll(scens + "Audio MP3 - 192 kbps.xml");
    deep.replace("<Prefix>[file_name].[convert_extension]</Prefix>",
                 "<Prefix>" + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth) +
                     "</Prefix>");
    writeRaw(scens + "Deep.xml", deep);
    QDir().mkpath(home.file("out"));
    r = cli({"convert", "--scenario", "Deep", "--to", home.file("out"), clip});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The probed container name shows that the Deep scenario's MP3 settings were actually used.
    EXPECT_EQ(test::Probe(home.file("out/clip.mp3"), "format=format_name"), "mp3");
}
