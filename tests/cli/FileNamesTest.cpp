// Which files `list add` and `probe` take, end to end: sound files and the other containers
// the engine handles; names that are not UTF-8, hold a line break or a piece of the list file's
// markup get their own reason.
#include "core/lists/ItemsListFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace rb;

namespace {

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs the program with arguments given as raw bytes, which QProcess cannot pass when they
// are not UTF-8. Returns the exit code.
int runRaw(const std::vector<QByteArray>& args, const QString& outDir, QString* out, QString* err) {
    const QByteArray outPath = QFile::encodeName(outDir + "/stdout"),
                     errPath = QFile::encodeName(outDir + "/stderr");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(RB_CLI));
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, RB_CLI, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    *out = readAll(outDir + "/stdout");
    *err = readAll(outDir + "/stderr");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CliFileNames, SoundFilesAndOtherContainersAreAdded) {
    test::TempHome home;
    const QString in = home.file("in");
    QDir().mkpath(in);
    // The recorder's WAV, the usual sound formats, and video in containers beyond the nine.
    const QStringList sounds{"take.wav", "take.mp3", "take.ogg", "take.flac", "take.m4a", "take.mka"};
    const QStringList videos{"clip.mkv", "clip.ts", "clip.webm"};
    QStringList paths;
    for (const QString& name : sounds) {
        ASSERT_TRUE(test::MakeClip(in + "/" + name, 1, false, true)) << name.toStdString();
        paths << in + "/" + name;
    }
    for (const QString& name : videos) {
        ASSERT_TRUE(test::MakeClip(in + "/" + name, 1, true, true)) << name.toStdString();
        paths << in + "/" + name;
    }
    QString out, err;
    ASSERT_EQ(test::RunProgram(RB_CLI, QStringList{"list", "add", "sounds"} + paths, &out, &err), 0)
        << out.toStdString() << err.toStdString();
    EXPECT_FALSE(err.contains("Format is not supported.")) << err.toStdString();
    const ItemsListContent c = ReadItemsListFile(home.file("data/Main/sounds.flst"));
    ASSERT_EQ(c.items.size(), size_t(paths.size()));
    for (size_t i = 0; i < c.items.size(); ++i) {
        EXPECT_EQ(c.items[i].Source, paths[int(i)]);
        EXPECT_EQ(c.items[i].Type, i < size_t(sounds.size()) ? "3" : "2") << paths[int(i)].toStdString();
    }
}

TEST(CliFileNames, NamesThatCannotBeKeptAreRefusedWithTheirReason) {
    test::TempHome home;
    const QString in = home.file("in");
    QDir().mkpath(in);
    ASSERT_TRUE(test::MakeClip(in + "/good.mp3", 1, false, true));
    // A Latin-1 name (0xE9 alone is no UTF-8) and a name with a line break, both real files.
    const QByteArray latin1 = QFile::encodeName(in) + "/caf\xe9.mp3";
    const QString lineBreak = in + "/two\nlines.mp3";
    ASSERT_EQ(::link(QFile::encodeName(in + "/good.mp3").constData(), latin1.constData()), 0);
    ASSERT_TRUE(QFile::copy(in + "/good.mp3", lineBreak));

    QString out, err;
    EXPECT_EQ(runRaw({"probe", latin1}, home.path(), &out, &err), 1);
    EXPECT_TRUE(out.endsWith("\nThe file name is not valid UTF-8\n")) << out.toStdString();

    EXPECT_EQ(runRaw({"list", "add", "names", latin1, QFile::encodeName(lineBreak),
                      QFile::encodeName(in + "/good.mp3")},
                     home.path(), &out, &err),
              1);
    EXPECT_TRUE(err.contains("Cannot add: \n")) << err.toStdString();
    EXPECT_TRUE(err.contains("The file name is not valid UTF-8")) << err.toStdString();
    EXPECT_TRUE(err.contains("The file name holds a line break")) << err.toStdString();
    EXPECT_FALSE(err.contains("Format is not supported.")) << err.toStdString();
    // Only the good file is kept, and the list reads back whole.
    const ItemsListContent c = ReadItemsListFile(home.file("data/Main/names.flst"));
    ASSERT_EQ(c.items.size(), 1u);
    EXPECT_EQ(c.items[0].Source, in + "/good.mp3");
    EXPECT_EQ(c.dropped, 0);
}

TEST(CliFileNames, NamesHoldingTheListFilesMarkupAreRefusedAndTheListStaysWhole) {
    test::TempHome home;
    const QString in = home.file("in");
    QDir().mkpath(in);
    const QString first = in + "/first.wav", bad = in + "/e<ITEM>f.wav", last = in + "/last.wav";
    for (const QString& f : {first, bad, last})
        ASSERT_TRUE(test::MakeClip(f, 1, false, true)) << f.toStdString();
    const QString list = home.file("data/Main/Tags.flst");
    QString out, err;
    ASSERT_EQ(test::RunProgram(RB_CLI, {"list", "add", "Tags", first}, &out, &err), 0) << err.toStdString();
    const QByteArray before = readAll(list).toUtf8();

    // Refused alone: the file stays as it was.
    EXPECT_EQ(test::RunProgram(RB_CLI, {"list", "add", "Tags", "--", bad}, &out, &err), 1);
    EXPECT_TRUE(err.contains("Cannot add: \n" + bad +
                             "\n\nThe file name holds \"<ITEM>\", which an items list "
                             "cannot keep."))
        << err.toStdString();
    EXPECT_TRUE(out.contains("0 added")) << out.toStdString();
    EXPECT_EQ(readAll(list).toUtf8(), before);

    // Beside a good name: only the good one goes in, and the list reads back whole.
    EXPECT_EQ(test::RunProgram(RB_CLI, {"list", "add", "Tags", bad, last}, &out, &err), 1);
    EXPECT_TRUE(out.contains("1 added")) << out.toStdString();
    EXPECT_EQ(ListRecordCount(list), 2);
    const ItemsListContent c = ReadItemsListFile(list);
    ASSERT_EQ(c.items.size(), 2u);
    EXPECT_EQ(c.items[0].Source, first);
    EXPECT_EQ(c.items[1].Source, last);
    EXPECT_EQ(c.dropped, 0);
    ASSERT_EQ(test::RunProgram(RB_CLI, {"list", "show", "Tags"}, &out, &err), 0);
    EXPECT_TRUE(out.endsWith("\n2 items\n")) << out.toStdString();
}

} // namespace

TEST(CliFileNames, AfterTwoDashesListAddTakesEveryArgumentAsAFile) {
    test::TempHome home;
    const QString in = home.file("in");
    QDir().mkpath(in);
    // Names a shell hands over as they are, that look like options.
    for (const char* name : {"-take.wav", "--all.wav"})
        ASSERT_TRUE(test::MakeClip(in + "/" + name, 1, false, true)) << name;
    const QString was = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(in));
    QString out, err;
    const int code =
        test::RunProgram(RB_CLI, {"list", "add", "dashes", "--", "-take.wav", "--all.wav"}, &out, &err);
    QDir::setCurrent(was);
    ASSERT_EQ(code, 0) << out.toStdString() << err.toStdString();
    const ItemsListContent c = ReadItemsListFile(home.file("data/Main/dashes.flst"));
    ASSERT_EQ(c.items.size(), size_t(2));
    EXPECT_EQ(c.items[0].Source, in + "/-take.wav");
    EXPECT_EQ(c.items[1].Source, in + "/--all.wav");
}

// One run never takes a file it made itself for a user's: items whose output names come out the
// same each get a numbered output, and an output that would land on a file the run reads is
// refused for that item, whatever the overwrite answer.
TEST(CliFileNames, ItemsOfOneNameEachGetAnOutputAndNoSourceIsWrittenOver) {
    test::TempHome home;
    const QString a = home.file("a"), b = home.file("b"), out = home.file("out");
    for (const QString& d : {a, b, out})
        QDir().mkpath(d);
    ASSERT_TRUE(test::MakeClip(a + "/same.wav", 1, false, true));
    ASSERT_TRUE(test::MakeClip(b + "/same.wav", 2, false, true));
    ASSERT_TRUE(test::MakeClip(b + "/Same.WAV", 3, false, true));
    QString o, e;
    EXPECT_EQ(test::RunProgram(RB_CLI,
                               {"convert", "--scenario", "Audio MP3 - 192 kbps", "--jobs", "2", "--to", out,
                                a + "/same.wav", b + "/same.wav", b + "/Same.WAV"},
                               &o, &e),
              0)
        << o.toStdString() << e.toStdString();
    const struct {
        const char* name;
        double seconds;
    } made[] = {{"same.mp3", 1}, {"same (2).mp3", 2}, {"same (3).mp3", 3}};
    for (const auto& m : made)
        EXPECT_NEAR(test::Probe(out + "/" + m.name, "format=duration").toDouble(), m.seconds, 0.1) << m.name;
    EXPECT_TRUE((o + e).contains("this one is written as same (2).mp3")) << o.toStdString();

    // A WAV converted to WAV into its own folder would replace itself.
    auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes(a + "/same.wav");
    EXPECT_EQ(test::RunProgram(RB_CLI,
                               {"convert", "--scenario", "Audio WAV - Waveform Audio Format", "--overwrite",
                                "yes", "--to", a, a + "/same.wav"},
                               &o, &e),
              1);
    EXPECT_TRUE((o + e).contains("The output would replace a file this run reads: " + a + "/same.wav"))
        << o.toStdString() << e.toStdString();
    EXPECT_EQ(bytes(a + "/same.wav"), before);
}
