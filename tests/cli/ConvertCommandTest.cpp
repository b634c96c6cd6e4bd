/*
 * Runs reelbatch-cli convert and list as child processes on clips made with ffmpeg under a
 * temporary home, and checks their outputs with ffprobe, their logs and their exit codes: 0 when
 * every item is converted or skipped, 1 when an item fails or the run cannot start, 2 for a
 * malformed command. The CliConvert fixture makes two clips whose names hold a space, an accent or
 * a leading dash. parts() finds the ".part" temporary files, and startWriting() returns once a run
 * has one, so that signals reach it mid-write. runMeasured() and runUnderSizeLimit() start the
 * program with its peak memory read or under a file size limit.
 */
#include "core/files/FileHelpers.h"
#include "core/lists/ItemsListFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace rb;

namespace {
class CliConvert : public ::testing::Test {
protected:
    test::TempHome home;
    QString clipA, clipB;
    // Every test of the fixture gets both clips afresh: clipA of 3 s, and clipB of 2 s encoded
    // with mpeg4 video and mp3 audio; clipB's leading dash checks that a file name is not read as
    // an option.
    void SetUp() override {
        clipA = home.file("in/Clip one é.mp4");
        clipB = home.file("in/-dash.avi");
        QDir().mkpath(home.file("in"));
        ASSERT_TRUE(test::MakeClip(clipA, 3));
        ASSERT_TRUE(test::MakeClip(clipB, 2, true, true, {"-c:v", "mpeg4", "-c:a", "mp3"}));
    }
    // Always hands RunProgram its own strings, so callers may leave out either stream; the text is
    // copied back only where a pointer is given.
    int cli(const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
        QString o, e;
        const int rc = test::RunProgram(RB_CLI, args, &o, &e);
        if (out) *out = o;
        if (err) *err = e;
        return rc;
    }
    // Builds a convert command with the MP3 scenario into the folder `to`, followed by the
    // caller's options and files.
    QStringList mp3(const QString& to, const QStringList& rest) {
        return QStringList{"convert", "--scenario", "Audio MP3 - MPEG-1 Audio Layer 3", "--to", to} + rest;
    }
};

// The temporary files in a folder, of one writer or of all.
QStringList parts(const QString& folder, qint64 pid = 0) {
    QStringList out;
    for (const QString& name : QDir(folder).entryList({"*.part"}, QDir::Files | QDir::Hidden))
        if (pid == 0 || name.contains("." + QString::number(pid) + "-")) out << name;
    return out;
}

// A run of the program as a child of its own, for the most memory it held at once.
struct MeasuredRun {
    int exitCode = -1;
    long peakKb = 0; // resident, in kilobytes
    QString output;  // what it wrote to its standard output and error
};

MeasuredRun runMeasured(const QStringList& args, const QString& logFile) {
    MeasuredRun m;
    QList<QByteArray> argBytes{QByteArray(RB_CLI)};
    for (const QString& a : args)
        argBytes << a.toLocal8Bit();
    // argv and env only point into argBytes and envBytes, so those arrays must stay alive until
    // posix_spawn returns.
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray log = logFile.toLocal8Bit();
    // The child's descriptor 1 is opened on the log file, truncated, and descriptor 2 is made a
    // copy of it, so both streams land in one file in the order written.
    posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Under the address sanitizer freed memory is held back (its quarantine, 256 MB) and counts
    // in the peak; without it the peak is what the program really holds.
    std::vector<QByteArray> envBytes;
    QByteArray asan = "ASAN_OPTIONS=";
    // Copies the environment but holds back any ASAN_OPTIONS, whose value is kept with a ':'
    // before the two quarantine settings; qstrncmp compares the 13 characters of "ASAN_OPTIONS=".
    for (char** e = environ; *e; ++e) {
        if (qstrncmp(*e, "ASAN_OPTIONS=", 13) == 0)
            asan = QByteArray(*e) + ':';
        else
            envBytes.emplace_back(*e);
    }
    envBytes.push_back(asan + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
    std::vector<char*> env;
    for (QByteArray& e : envBytes)
        env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so RB_CLI is used as a path; after a failed spawn or wait
    // the result keeps exitCode -1 and peakKb 0.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return m;
    int status = 0;
    rusage usage{};
    // wait4 both reaps the child and fills rusage, whose ru_maxrss becomes the peak; a child ended
    // by a signal gives exitCode -1.
    if (wait4(pid, &status, 0, &usage) != pid) return m;
    m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.peakKb = usage.ru_maxrss;
    QFile f(logFile);
    if (f.open(QIODevice::ReadOnly)) m.output = QString::fromUtf8(f.readAll());
    return m;
}

// Starts a conversion in its own process and returns once it writes its temporary file
// (false when it ended first).
bool startWriting(QProcess& p, const QStringList& args, const QString& folder) {
    p.start(RB_CLI, args);
    if (!p.waitForStarted()) return false;
    // Polls every millisecond and returns false as soon as the run ends, or is not running, before
    // a ".part" file with its pid shows up.
    while (parts(folder, p.processId()).isEmpty())
        if (p.waitForFinished(1) || p.state() == QProcess::NotRunning) return false;
    return true;
}
} // namespace

TEST_F(CliConvert, ConvertsFilesWithAScenario) {
    QString out, err;
    // clipB follows "--", so its leading dash is not read as an option.
    ASSERT_EQ(cli({"convert", "--scenario", "Audio MP3 - MPEG-1 Audio Layer 3", "--to", home.file("out"),
                   clipA, "--", clipB},
                  &out, &err),
              0)
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains(" - Opening Clip one é.mp4"));
    EXPECT_TRUE(out.contains(" - Done."));
    EXPECT_TRUE(out.contains("2 of 2 converted"));
    // The outputs take the source's base name in lower case with the scenario's extension: "Clip
    // one é.mp4" becomes "clip one é.mp3".
    const QString a = home.file("out/clip one é.mp3");
    const QString b = home.file("out/-dash.mp3");
    EXPECT_EQ(test::Probe(a, "stream=codec_name"), "mp3");
    EXPECT_EQ(test::Probe(b, "format=format_name"), "mp3");
    EXPECT_NEAR(test::Probe(a, "format=duration").toDouble(), 3.0, 0.2);
    EXPECT_TRUE(QDir(home.file("out")).entryList(QDir::Files | QDir::Hidden).size() == 2); // no leftovers

    // Existing outputs: "no" skips them and the run still counts as done.
    const QByteArray before = [&] {
        QFile f(a);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_EQ(cli({"convert", "--scenario", "Audio MP3 - MPEG-1 Audio Layer 3", "--to", home.file("out"),
                   "--overwrite", "no", clipA},
                  &out, &err),
              0);
    EXPECT_TRUE(err.contains("Exists, skipped")) << err.toStdString();
    QFile f(a);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(CliConvert, ListItemsKeepTheirRange) {
    QString out, err;
    ASSERT_EQ(cli({"list", "add", "trip", clipA, clipB}, &out, &err), 0) << err.toStdString();
    // Adding a file already in the list is reported and skipped with status 0, so the list keeps
    // two items.
    EXPECT_EQ(cli({"list", "add", "trip", clipA}, &out, &err), 0);
    EXPECT_TRUE(err.contains("Already in the list, skipped")) << err.toStdString();
    const QString listPath = home.file("data/Main/trip.flst");
    ItemsListContent c = ReadItemsListFile(listPath);
    ASSERT_EQ(c.items.size(), 2u);
    EXPECT_EQ(c.items[0].Type, "2");
    // Convert only one second from 1 s of the first item.
    c.items[0].RangeAll = "0";
    c.items[0].RangeStart = "1";
    c.items[0].RangeLen = "1";
    // The title template is expected below to give "Clip one é #1": the file name without its
    // extension, then the item's number.
    c.items[0].TagTitle = "[file_name] #[123]";
    ASSERT_TRUE(WriteItemsListFile(listPath, c.items));
    ASSERT_EQ(cli({"list", "show", "trip"}, &out, &err), 0);
    EXPECT_TRUE(out.contains("2 items"));

    ASSERT_EQ(
        cli({"convert", "--scenario", "A General", "--to", home.file("avi"), "--list", "trip"}, &out, &err),
        0)
        << out.toStdString() << err.toStdString();
    const QString a = home.file("avi/clip one é.avi");
    EXPECT_NEAR(test::Probe(a, "format=duration").toDouble(), 1.0, 0.25);
    EXPECT_EQ(test::Probe(a, "format_tags=title"), "Clip one é #1");
    // The second item was not changed, so it still converts whole, 2 s.
    EXPECT_NEAR(test::Probe(home.file("avi/-dash.avi"), "format=duration").toDouble(), 2.0, 0.25);
}

TEST_F(CliConvert, FailuresAndUsage) {
    QString out, err;
    // Each of these four commands is refused as usage with status 2: an unknown scenario, no
    // --scenario, an --overwrite of "maybe", and the command with --list x.
    EXPECT_EQ(cli({"convert", "--scenario", "No Such", clipA}, &out, &err), 2);
    EXPECT_TRUE(err.contains("No converting scenario named 'No Such'"));
    EXPECT_EQ(cli({"convert", clipA}, &out, &err), 2);
    EXPECT_EQ(cli({"convert", "--scenario", "A General", "--overwrite", "maybe", clipA}, &out, &err), 2);
    EXPECT_EQ(cli({"convert", "--scenario", "A General", "--list", "x", clipA}, &out, &err), 2);

    // A missing source and random bytes fail their items; the others convert; exit code 1.
    WriteTextFile("not media at all", home.file("in/junk.mp4"));
    EXPECT_EQ(cli({"convert", "--scenario", "A General", "--to", home.file("o2"), home.file("in/gone.mp4"),
                   home.file("in/junk.mp4"), clipB},
                  &out, &err),
              1);
    EXPECT_TRUE(out.contains("Error opening the source file."));
    // The failed items do not stop the run: clipB alone is converted, which leaves one file in o2
    // and status 1.
    EXPECT_TRUE(out.contains("1 of 3 converted"));
    EXPECT_EQ(QDir(home.file("o2")).entryList(QDir::Files).size(), 1);

    // An effects script that cannot be read: the log gives the reader's reason with its line.
    WriteTextFile("DirectShowSource(\"" + clipA + "\")\nLevelz(1)\n", home.file("in/bad.avs"));
    EXPECT_EQ(cli({"convert", "--scenario", "A General", "--to", home.file("o3"), home.file("in/bad.avs")},
                  &out, &err),
              1);
    EXPECT_TRUE(out.contains("Error opening the source file.")) << out.toStdString();
    EXPECT_TRUE(out.contains("Reason: line 2: unknown function Levelz")) << out.toStdString();

    // A broken scenario file is reported, not crashed on.
    WriteTextFile("<XML_DIZ_INFO><broken", home.file("data/Scens/Broken.xml"));
    // A scenario file that cannot be read ends the run with 1, not 2, and is reported on the error
    // stream.
    EXPECT_EQ(cli({"convert", "--scenario", "Broken", clipA}, &out, &err), 1);
    EXPECT_TRUE(err.contains("cannot be read")) << err.toStdString();
}

TEST_F(CliConvert, JobsConvertItemsTogetherWithTheirLinesInOrder) {
    QString out, err;
    // Each of "0", "two", "-1" and an empty string is refused by --jobs with status 2.
    for (const char* bad : {"0", "two", "-1", ""})
        EXPECT_EQ(cli(mp3(home.file("out"), {"--jobs", bad, clipA}), &out, &err), 2) << bad;
    ASSERT_EQ(cli({"convert", "--help"}, &out, &err), 0);
    EXPECT_TRUE(out.contains("--jobs N|auto")) << out.toStdString();

    const QString clipC = home.file("in/third.wav");
    ASSERT_TRUE(test::MakeClip(clipC, 2, false, true));
    ASSERT_EQ(cli(mp3(home.file("out"), {"--jobs", "2", clipA, clipB, clipC}), &out, &err), 0)
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("3 of 3 converted"));
    // Each item's lines together, in the order the files were given.
    QStringList lines;
    for (const QString& l : out.split('\n'))
        if (l.contains(" - ")) lines << l.section(':', 3);
    EXPECT_EQ(lines, (QStringList{" - Opening Clip one é.mp4", " - Start convert...", " - Success.",
                                  " - Opening -dash.avi", " - Start convert...", " - Success.",
                                  " - Opening third.wav", " - Start convert...", " - Success.", " - Done."}))
        << out.toStdString();
    for (const char* name : {"clip one é.mp3", "-dash.mp3", "third.mp3"})
        EXPECT_EQ(test::Probe(home.file(QString("out/") + name), "stream=codec_name"), "mp3") << name;
    // With two jobs, no ".part" file of any writer is left in the output folder.
    EXPECT_TRUE(parts(home.file("out")).isEmpty());
}

TEST_F(CliConvert, SummaryCountsOnlyTheFilesMade) {
    // Picture-only clips give an MP3 nothing to hold: both items fail.
    QDir().mkpath(home.file("pics"));
    ASSERT_TRUE(test::MakeClip(home.file("pics/a.mp4"), 1, true, false));
    ASSERT_TRUE(test::MakeClip(home.file("pics/b.mp4"), 1, true, false));
    QString out, err;
    // The summary names the folder with a trailing slash and counts converted, failed and skipped
    // items apart; any failure makes the status 1.
    EXPECT_EQ(cli(mp3(home.file("none"), {home.file("pics/a.mp4"), home.file("pics/b.mp4")}), &out, &err), 1);
    EXPECT_TRUE(out.contains("0 of 2 converted into " + home.file("none/") + " (2 failed, 0 skipped)"))
        << out.toStdString();

    // One converted, one failed, one skipped because its output is there already.
    QDir().mkpath(home.file("mixed"));
    WriteTextFile("mine", home.file("mixed/-dash.mp3"));
    EXPECT_EQ(cli(mp3(home.file("mixed"), {"--overwrite", "no", clipA, home.file("pics/a.mp4"), clipB}), &out,
                  &err),
              1);
    // Of clipA, a.mp4 and clipB: clipA is converted, the picture-only clip fails, and clipB's
    // "-dash.mp3" already exists, so with --overwrite no it is skipped and "mine" stays.
    EXPECT_TRUE(out.contains("1 of 3 converted into " + home.file("mixed/") + " (1 failed, 1 skipped)"))
        << out.toStdString();
    EXPECT_EQ(ReadTextFile(home.file("mixed/-dash.mp3")), "mine");
}

TEST_F(CliConvert, DestinationThatIsAFileStopsAtTheStart) {
    WriteTextFile("x", home.file("taken"));
    QString out, err;
    // Since "taken" is a file, the destination folder cannot be made; the run ends with 1 before
    // any item is opened and leaves the file's "x" as it was.
    EXPECT_EQ(cli(mp3(home.file("taken"), {clipA}), &out, &err), 1);
    EXPECT_TRUE(err.contains("The path: " + home.file("taken/") + " cannot be created."))
        << err.toStdString();
    EXPECT_TRUE(err.contains("No conversion"));
    EXPECT_FALSE(out.contains("Opening")) << out.toStdString();
    EXPECT_EQ(ReadTextFile(home.file("taken")), "x");
}

TEST_F(CliConvert, SourcesWithoutExtensionKeepTheirNames) {
    // Two extensionless sources made ".mp3" each, and the second quietly replaced the first;
    // two of one name in two folders each get an output of their own.
    QDir().mkpath(home.file("in2"));
    ASSERT_TRUE(QFile::copy(clipA, home.file("in/README")));
    ASSERT_TRUE(QFile::copy(clipA, home.file("in/NOTES")));
    ASSERT_TRUE(QFile::copy(clipB, home.file("in2/README")));
    QString out, err;
    EXPECT_EQ(cli(mp3(home.file("plain"), {"--overwrite", "no", home.file("in/README"), home.file("in/NOTES"),
                                           home.file("in2/README")}),
                  &out, &err),
              0)
        << out.toStdString() << err.toStdString();
    // entryList sorts by name, and a space sorts before a dot, so "readme (2).mp3" comes before
    // "readme.mp3"; the README given first keeps the plain name.
    EXPECT_EQ(QDir(home.file("plain")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"notes.mp3", "readme (2).mp3", "readme.mp3"}));
    EXPECT_NEAR(test::Probe(home.file("plain/readme.mp3"), "format=duration").toDouble(), 3.0,
                0.2); // the first
    EXPECT_NEAR(test::Probe(home.file("plain/readme (2).mp3"), "format=duration").toDouble(), 2.0, 0.2);
    // The clash is between items of one run, so --overwrite no skips nothing.
    EXPECT_FALSE(err.contains("Exists, skipped")) << err.toStdString();
    EXPECT_TRUE(out.contains("3 of 3 converted into " + home.file("plain/") + " (0 failed, 0 skipped)"))
        << out.toStdString();
}

TEST_F(CliConvert, TwoRunsWritingOneNameKeepTheFirstFile) {
    // Both runs find the name free; the one that finishes first keeps it.
    QDir().mkpath(home.file("long"));
    QDir().mkpath(home.file("out"));
    ASSERT_TRUE(test::MakeClip(home.file("long/Clip one é.wav"), 120, false, true));
    QProcess slow;
    // The slow run converts a 120 s WAV whose output name, "clip one é.mp3", is the one clipA also
    // gives.
    ASSERT_TRUE(startWriting(slow,
                             mp3(home.file("out"), {"--overwrite", "no", home.file("long/Clip one é.wav")}),
                             home.file("out")));
    ::kill(pid_t(slow.processId()), SIGSTOP); // held at work until the other run is through
    QString out, err;
    // This run converts clipA while the first is stopped with its ".part" file written, so it
    // finishes first and takes the name.
    const int fastRc = cli(mp3(home.file("out"), {"--overwrite", "no", clipA}), &out, &err);
    ::kill(pid_t(slow.processId()), SIGCONT);
    slow.waitForFinished(-1);
    ASSERT_EQ(fastRc, 0) << out.toStdString() << err.toStdString();
    const QString target = home.file("out/clip one é.mp3");
    // A length of about 3 s shows the file is clipA's, not the 120 s WAV's; the later run finds
    // the name taken, skips it and still exits with 0.
    EXPECT_NEAR(test::Probe(target, "format=duration").toDouble(), 3.0, 0.2);
    const QString slowErr = QString::fromUtf8(slow.readAllStandardError());
    const QString slowOut = QString::fromUtf8(slow.readAllStandardOutput());
    EXPECT_EQ(slow.exitCode(), 0);
    EXPECT_TRUE(slowErr.contains("Exists, skipped: " + target)) << slowErr.toStdString();
    EXPECT_TRUE(slowOut.contains("0 of 1 converted into " + home.file("out/") + " (0 failed, 1 skipped)"))
        << slowOut.toStdString();
    EXPECT_TRUE(parts(home.file("out")).isEmpty());
}

TEST_F(CliConvert, StopSignalsLeaveNoTemporaryFiles) {
    QDir().mkpath(home.file("long"));
    ASSERT_TRUE(test::MakeClip(home.file("long/take.wav"), 120, false, true));
    const QStringList args = mp3(home.file("stopped"), {home.file("long/take.wav")});
    QDir().mkpath(home.file("stopped"));
    const struct {
        const char* name;
        int signal;
        int times;
    } cases[] = {{"hang-up", SIGHUP, 1}, {"termination", SIGTERM, 1}, {"Ctrl-C twice", SIGINT, 2}};
    // Each stop signal must let the program end normally with 128 plus the signal's number, e.g.
    // 143 for SIGTERM's 15, and leave the folder empty; for Ctrl-C two SIGINTs are sent back to
    // back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        ASSERT_TRUE(startWriting(p, args, home.file("stopped")));
        for (int i = 0; i < c.times; ++i)
            ::kill(pid_t(p.processId()), c.signal);
        p.waitForFinished(-1);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 128 + c.signal);
        EXPECT_EQ(QDir(home.file("stopped")).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    // A killed run leaves its temporary file; the next run into the folder removes it.
    QProcess killed;
    ASSERT_TRUE(startWriting(killed, args, home.file("stopped")));
    // On Unix QProcess::kill sends SIGKILL, which the program cannot handle, so its ".part" file
    // stays until the next run into the folder.
    killed.kill();
    killed.waitForFinished(-1);
    ASSERT_EQ(parts(home.file("stopped")).size(), 1);
    EXPECT_EQ(cli(mp3(home.file("stopped"), {clipB})), 0);
    EXPECT_EQ(QDir(home.file("stopped")).entryList(QDir::Files | QDir::Hidden), QStringList{"-dash.mp3"});
}

namespace {
// Runs the program under a file size limit of `bytes`, with the limit's signal set to end the
// program as a shell leaves it (`ulimit -f`). Returns the exit code, or 128 + the signal that
// ended it.
int runUnderSizeLimit(qint64 bytes, const QStringList& args, QString* out, QString* err) {
    QProcess p;
    // The modifier runs in the child after fork and before exec, so the limit and the signal
    // setting apply only to the program started.
    p.setChildProcessModifier([bytes] {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered; the hard limit read above is written back unchanged.
        limit.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
    });
    p.start(RB_CLI, args);
    p.waitForFinished(-1);
    *out = QString::fromUtf8(p.readAllStandardOutput());
    *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128 + p.exitCode();
}
} // namespace

TEST_F(CliConvert, AFileSizeLimitFailsTheWriteWithItsReason) {
    const qint64 limit = 64 * 1024;
    // A list larger than the limit, so that writing it again runs into it.
    QString out, err;
    ASSERT_EQ(cli({"list", "add", "big", clipA}, &out, &err), 0) << err.toStdString();
    const QString list = home.file("data/Main/big.flst");
    const ItemsListContent one = ReadItemsListFile(list);
    ASSERT_EQ(one.items.size(), 1u);
    // 400 copies of the one item, each with its own source path, make the list file larger than 64
    // KiB (65536 bytes), which the assertion below checks.
    std::vector<ItemRecord> many(400, one.items[0]);
    for (size_t i = 0; i < many.size(); ++i)
        many[i].Source = home.file(QString("away/clip %1.mp4").arg(i));
    ASSERT_TRUE(WriteItemsListFile(list, many));
    auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytesOf(list);
    ASSERT_GT(before.size(), limit);

    EXPECT_EQ(runUnderSizeLimit(limit, {"list", "add", "big", clipB}, &out, &err), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("The list " + list + " cannot be written: File too large")) << err.toStdString();
    // The failed write leaves the list's bytes exactly as they were before.
    EXPECT_EQ(bytesOf(list), before);

    // A WAV of three seconds is far beyond the limit.
    EXPECT_EQ(runUnderSizeLimit(limit,
                                {"convert", "--scenario", "Audio WAV - Waveform Audio Format", "--to",
                                 home.file("limited"), clipA},
                                &out, &err),
              1)
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("File too large")) << out.toStdString();
    EXPECT_TRUE(out.contains("0 of 1 converted")) << out.toStdString();
    EXPECT_TRUE(err.contains("Failed: " + clipA)) << err.toStdString();
    // No output and no temporary file is left in the folder after the write fails.
    EXPECT_EQ(QDir(home.file("limited")).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST_F(CliConvert, AFullDestinationIsNamed) {
    // A small file system of its own, mounted in a private namespace for the one run.
    QDir().mkpath(home.file("small"));
    // unshare -m gives the shell a private mount namespace: it mounts a 96 KiB tmpfs on the path
    // passed as $1, shifts that off and executes the remaining words as the command, with "sh" as
    // $0.
    const QStringList mount{"-m",
                            "--",
                            "sh",
                            "-c",
                            "mount -t tmpfs -o size=96k tmpfs \"$1\" && shift && exec \"$@\"",
                            "sh",
                            home.file("small")};
    // A first run with "true" only tries the mount; where that fails, the test is skipped.
    if (test::RunProgram("unshare", mount + QStringList{"true"}) != 0)
        GTEST_SKIP() << "no private mounts here";
    QString out, err;
    EXPECT_EQ(test::RunProgram("unshare",
                               mount + QStringList{RB_CLI, "convert", "--scenario",
                                                   "Audio WAV - Waveform Audio Format", "--to",
                                                   home.file("small"), clipA},
                               &out, &err),
              1);
    // In the log and in the error box, beside the usual text.
    const QString reason = "No space left on device";
    EXPECT_TRUE(out.contains(reason)) << out.toStdString();
    EXPECT_TRUE(err.contains(reason)) << err.toStdString();
    EXPECT_TRUE(err.contains("Format is not supported!"));
    EXPECT_TRUE(out.contains("0 of 1 converted"));
}

TEST(CliConvertReverse, MemoryDoesNotGrowWithTheClipAndWorkingFilesGo) {
    test::TempHome home;
    QDir().mkpath(home.file("in"));
    QDir().mkpath(home.file("out"));
    // 1280x720 pictures of 1.4 MB each when decoded: seven seconds more are some 240 MB,
    // which a reverse that held the clip would hold on top.
    long peak[2] = {};
    // The same reversing script runs on a 1 s and an 8 s clip; 7 s more at 25 fps is 175 pictures
    // of 1.4 MB, and the two peaks may differ by less than 60 MB.
    const int seconds[2] = {1, 8};
    QStringList made;
    for (int i = 0; i < 2; ++i) {
        const QString n = QString::number(seconds[i]);
        SCOPED_TRACE(n.toStdString() + " s");
        const QString clip = home.file("in/gray" + n + ".avi");
        ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "color=gray:size=1280x720:rate=25:duration=" + n,
                                     "-f", "lavfi", "-i", "sine=frequency=440:duration=" + n, "-c:v", "mpeg4",
                                     "-c:a", "libmp3lame"},
                                    clip));
        const QString avs = home.file("in/reverse" + n + ".avs");
        QFile f(avs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("File1 = Directshowsource(\"" + clip + "\")\r\nreturn Reverse(File1)\r\n").toUtf8());
        f.close();
        const MeasuredRun r =
            runMeasured({"convert", "--scenario", "A General", "--to", home.file("out"), avs},
                        home.file("log" + n + ".txt"));
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        EXPECT_NEAR(test::Probe(home.file("out/reverse" + n + ".avi"), "format=duration").toDouble(),
                    seconds[i], 0.15);
        peak[i] = r.peakKb;
        // The working files, beside the output, went with the run.
        made << "reverse" + n + ".avi";
        // made grows with each run, so after the second run the folder holds exactly reverse1.avi
        // and reverse8.avi, in name order.
        EXPECT_EQ(QDir(home.file("out")).entryList(QDir::Files | QDir::Hidden), made);
    }
    // peakKb is in kilobytes, so 60 * 1024 is 60 MB.
    EXPECT_LT(peak[1] - peak[0], 60 * 1024) << peak[0] << " kB for 1 s, " << peak[1] << " kB for 8 s";

    // A destination too small for the clip's working files is named, with what they would take.
    const QString small = home.file("small");
    QDir().mkpath(small);
    QStringList mount{"-m", "--", "sh", "-c"};
    mount << "mount -t tmpfs -o size=96k tmpfs \"$1\" && shift && exec \"$@\""
          << "sh" << small;
    if (test::RunProgram("unshare", mount + QStringList{"true"}) != 0)
        GTEST_SKIP() << "no private mounts here";
    QString out, err;
    // The 1 s script is converted into the 96 KiB tmpfs; the message must say how much Reverse
    // needs and how much the folder has.
    EXPECT_EQ(test::RunProgram("unshare",
                               mount + QStringList{RB_CLI, "convert", "--scenario", "A General", "--to",
                                                   small, home.file("in/reverse1.avs")},
                               &out, &err, -1),
              1);
    EXPECT_TRUE(out.contains("line 2: Reverse needs ")) << out.toStdString();
    EXPECT_TRUE(out.contains(" for its working files in the folder " + small + ", which has "))
        << out.toStdString();
}
