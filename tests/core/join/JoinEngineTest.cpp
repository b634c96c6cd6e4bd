// The joining engine on real files: what it appends, the events it raises and their order,
// its codes, an abort between chunks, failures that leave nothing behind, a worker let go, and
// sources larger than 32-bit sizes can count.
#include "core/join/JoinFiles.h"
#include "core/join/cFileTools.h"
#include "core/scenarios/QStringPrinter.h"

#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace rb;
using namespace rb::join;

namespace {

QByteArray bytes(int n, char seed) {
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(seed + i * 7);
    return b;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

struct Event {
    QString kind; // "progress" or "error"
    int file = 0, percent = 0, code = 0;
    qint64 position = 0;
};

struct RecordingSink : JoinSink {
    std::vector<Event> events;
    QStringList errorTexts;
    std::function<void(const Event&)> onEvent;
    void Progress(const QString&, int file, int percent, qint64 position) override {
        events.push_back({"progress", file, percent, 0, position});
        if (onEvent) onEvent(events.back());
    }
    void Error(int code, const QString& text) override {
        events.push_back({"error", 0, 0, code, 0});
        errorTexts << text;
        if (onEvent) onEvent(events.back());
    }
    std::vector<Event> progressOf(int file) const {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.kind == "progress" && e.file == file) out.push_back(e);
        return out;
    }
    std::vector<int> errors() const {
        std::vector<int> out;
        for (const Event& e : events)
            if (e.kind == "error") out.push_back(e.code);
        return out;
    }
};

struct Case {
    const char* name;
    std::vector<int> sizes; // the sources' sizes; -1 is a source that is not there
    qint64 buffer = 100;
    bool noDestination = false;
    int abortInFile = 0; // set the abort flag at the first progress of this file
    int code = 0;
    bool aborted = false;
    std::vector<int> errors; // the codes raised, in order
    qint64 destSize = -1;    // -1: every existing source whole; -2: no destination file
};

class JoinTable : public ::testing::TestWithParam<Case> {};

TEST_P(JoinTable, JoinsAsTheCaseSays) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    QStringList files;
    QByteArray whole;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("s%1.bin").arg(i + 1));
        files << path;
        if (c.sizes[i] < 0) continue;
        const QByteArray b = bytes(c.sizes[i], char('a' + i));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
        whole += b;
    }
    const QString dest = c.noDestination ? QString() : dir.filePath("out.bin");
    std::atomic<bool> abort{false};
    RecordingSink sink;
    sink.onEvent = [&](const Event& e) {
        if (c.abortInFile && e.kind == "progress" && e.file == c.abortInFile) abort = true;
    };
    const JoinResult r = JoinFileList(files, dest, c.buffer, sink, abort);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.aborted, c.aborted);
    EXPECT_EQ(sink.errors(), c.errors);

    if (c.destSize == -2) {
        EXPECT_FALSE(!dest.isEmpty() && QFile::exists(dest));
        return;
    }
    const QByteArray out = readAll(dest);
    const qint64 expected = c.destSize == -1 ? whole.size() : c.destSize;
    EXPECT_EQ(out.size(), expected);
    EXPECT_EQ(out, whole.left(int(expected))) << "the destination holds the sources in order, byte for byte";

    for (size_t i = 0; i < c.sizes.size(); ++i) {
        const auto p = sink.progressOf(int(i + 1));
        if (c.sizes[i] <= 0) {
            EXPECT_TRUE(p.empty()) << "an empty or missing source raises no progress";
            continue;
        }
        if (p.empty()) continue; // not reached (after an abort)
        // Every chunk raises one event; its position counts the file's bytes so far.
        qint64 last = 0;
        for (const Event& e : p) {
            EXPECT_GT(e.position, last);
            EXPECT_LE(e.position - last, c.buffer > 0 ? c.buffer : kDefaultBufferSize);
            EXPECT_EQ(e.percent, JoinPercent(e.position, c.sizes[i]));
            last = e.position;
        }
        if (!c.abortInFile || int(i + 1) < c.abortInFile) {
            EXPECT_EQ(p.back().percent, 100);
            EXPECT_EQ(p.back().position, c.sizes[i]);
        }
    }
    if (c.abortInFile) {
        for (size_t f = size_t(c.abortInFile) + 1; f <= c.sizes.size(); ++f)
            EXPECT_TRUE(sink.progressOf(int(f)).empty()) << "nothing is copied after an abort";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, JoinTable,
    ::testing::Values(
        Case{"ThreeFilesInOrder", {300, 200, 100}, 100, false, 0, 0, false, {}, -1},
        Case{"EmptySourceAddsNothing", {150, 0, 120}, 100, false, 0, 0, false, {}, -1},
        Case{"ShortLastChunkEndsWith100", {250, 333}, 100, false, 0, 0, false, {}, -1},
        Case{"BufferNotSetWarnsAndJoinsWith8192", {20000, 5}, 0, false, 0, 0, false, {kBufferNotSet}, -1},
        Case{"AbortDuringFileTwoOfThree", {300, 500, 300}, 100, false, 2, 0, true, {}, 400},
        Case{"MissingThirdSourceLeavesNoDestination",
             {300, 200, -1},
             100,
             false,
             0,
             kCannotOpenSource,
             false,
             {kCannotOpenSource},
             -2},
        Case{"NoDestination", {300}, 100, true, 0, kNoDestination, false, {kNoDestination}, -2},
        Case{"NothingToJoin", {}, 100, false, 0, kNothingToJoin, false, {kNothingToJoin}, -2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Engine, PercentRoundsHalvesToEven) {
    EXPECT_EQ(JoinPercent(1, 200), 0);     // 0.5
    EXPECT_EQ(JoinPercent(3, 200), 2);     // 1.5
    EXPECT_EQ(JoinPercent(5, 200), 2);     // 2.5
    EXPECT_EQ(JoinPercent(199, 200), 100); // 99.5
    // Positions past 2 GiB and 4 GiB count as they are, not wrapped.
    EXPECT_EQ(JoinPercent(qint64(3) << 30, qint64(6) << 30), 50);
    EXPECT_EQ(JoinPercent(qint64(5) << 30, qint64(5) << 30), 100);
}

TEST(Engine, DestinationThatCannotBeCreated) {
    QTemporaryDir dir;
    QFile f(dir.filePath("a"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();
    std::atomic<bool> abort{false};
    RecordingSink sink;
    const JoinResult r =
        JoinFileList({dir.filePath("a")}, dir.filePath("no/such/folder/out"), 10, sink, abort);
    EXPECT_EQ(r.code, kCannotOpenDestination);
    EXPECT_EQ(sink.errors(), std::vector<int>{kCannotOpenDestination});
}

// A full disk: the write that does not reach it ends the join as an error, and the torn
// destination goes. /dev/full answers every write with "No space left on device".
TEST(Engine, AFullDiskEndsTheJoinAsAnError) {
    if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    QTemporaryDir dir;
    QFile f(dir.filePath("a"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes(1000, 'x'));
    f.close();
    std::atomic<bool> abort{false};
    RecordingSink sink;
    const JoinResult r = JoinFileList({dir.filePath("a"), dir.filePath("a")}, "/dev/full", 100, sink, abort);
    EXPECT_EQ(r.code, kCannotWrite);
    EXPECT_EQ(sink.errors(), std::vector<int>{kCannotWrite});
    EXPECT_TRUE(sink.progressOf(2).empty()) << "the join does not go on writing";
    EXPECT_TRUE(sink.progressOf(1).empty());
}

// A join that cannot be written whole, on a file system that fills up or under a file size
// limit, fails with the system's reason and leaves no joined file behind.
TEST(Engine, AJoinThatCannotBeWrittenLeavesNoJoinedFile) {
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 2; ++i) {
        files << dir.filePath(QStringLiteral("s%1").arg(i));
        QFile f(files.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes(96 * 1024, char('a' + i)));
    }
    const QString tiny = dir.filePath("tiny");
    ASSERT_TRUE(QDir().mkpath(tiny));
    const bool mounted = test::RunProgram("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", tiny}) == 0;
    struct Unmount {
        QString dir;
        bool on;
        ~Unmount() {
            if (on) test::RunProgram("umount", {dir});
        }
    } unmount{tiny, mounted};

    const struct {
        const char* what;
        QString destination;
        rlim_t sizeLimit; // 0: none
        const char* reason;
    } cases[] = {
        {"a file size limit", dir.filePath("limited.bin"), 128 * 1024, "File too large"},
        {"a full file system", tiny + "/full.bin", 0, "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!mounted && c.sizeLimit == 0)
            GTEST_SKIP() << "mounting a small file system is not permitted here";
        std::atomic<bool> abort{false};
        RecordingSink sink;
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (c.sizeLimit) {
            rlimit small = old;
            small.rlim_cur = c.sizeLimit;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        const JoinResult r = JoinFileList(files, c.destination, kJoinerBufferSize, sink, abort);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(r.code, kCannotWrite);
        ASSERT_EQ(sink.errorTexts.size(), 1);
        EXPECT_TRUE(sink.errorTexts[0].contains(c.reason)) << sink.errorTexts[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(c.destination)) << "no torn joined file";
    }
}

// A source on a drive that never answers holds the worker in the system: once the abort's grace
// is over the worker is let go, and the join ends as a failure, not as done.
TEST(Engine, AWorkerLetGoAfterAnAbortEndsAsAFailure) {
    QTemporaryDir dir;
    const QString first = dir.filePath("first"), stuck = dir.filePath("stuck");
    {
        QFile f(first);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes(1000, 'a'));
    }
    // Opening a pipe for reading waits in the system until a writer comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(stuck).constData(), 0600), 0);
    cFileTools tools;
    QStringList order;
    QObject::connect(&tools, &cFileTools::Aborted, [&] { order << "aborted"; });
    QObject::connect(&tools, &cFileTools::Done, [&] { order << "done"; });
    QObject::connect(&tools, &cFileTools::Error,
                     [&](int code, const QString&) { order << QString::number(code); });
    QSignalSpy finished(&tools, &cFileTools::Finished);
    tools.FilesAdd(first);
    tools.FilesAdd(stuck);
    tools.setBufferSize(100);
    tools.setDestinationFile(dir.filePath("out"));
    QSignalSpy progress(&tools, &cFileTools::ProgressFileJoin);
    ASSERT_EQ(tools.JoinFiles(), 0);
    while (progress.isEmpty() || progress.last().at(2).toInt() < 100)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tools.Abort();
    while (finished.isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(finished.first().at(0).toInt(), kNoDestination);
    EXPECT_EQ(tools.Result(), kNoDestination);
    EXPECT_EQ(order, QStringList({"aborted", "-1"})) << "no Done for a join that did not end";
    // The writer comes: the worker's open returns and it ends on its own.
    const int fd = ::open(QFile::encodeName(stuck).constData(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
}

// A source over 4 GiB (sparse, so it takes no disk) is joined whole, with 64-bit positions.
TEST(Engine, SourceOverFourGiBJoinsWithItsWholeSize) {
    QTemporaryDir dir;
    const qint64 big = (qint64(4) << 30) + 4096 + 17;
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(dir.path()).constData(), &fs) == 0 &&
        qint64(fs.f_bavail) * qint64(fs.f_frsize) < big + (qint64(2) << 30))
        GTEST_SKIP() << "not enough free disk for the joined copy";
    const QString a = dir.filePath("big.bin");
    {
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(big - 5));
        ASSERT_TRUE(f.seek(big - 5));
        f.write("tail!");
    }
    const QString b = dir.filePath("small.bin");
    {
        QFile f(b);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("after");
    }
    std::atomic<bool> abort{false};
    RecordingSink sink;
    const QString out = dir.filePath("out.bin");
    const JoinResult r = JoinFileList({a, b}, out, 4 << 20, sink, abort);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(QFileInfo(out).size(), big + 5);
    QFile o(out);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    ASSERT_TRUE(o.seek(big - 5));
    EXPECT_EQ(o.read(10), QByteArray("tail!after"));
    const auto p = sink.progressOf(1);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back().position, big);
    EXPECT_EQ(p.back().percent, 100);
    for (size_t i = 1; i < p.size(); ++i)
        EXPECT_GE(p[i].percent, p[i - 1].percent) << "the percent never wraps";
}

// Sources of several blocks, joined in the kernel within one file system and read and written
// across two (a tmpfs beside the test's folder), come out whole, and every chunk is told.
TEST(Engine, LargeSourcesJoinWholeWithinAndAcrossFileSystems) {
    QTemporaryDir dir;
    const std::vector<int> sizes{3 * 1048576 + 17, 0, 1048576 + 24576, 5};
    QStringList files;
    QByteArray whole;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const QByteArray b = bytes(sizes[i], char('k' + i));
        files << dir.filePath(QStringLiteral("s%1").arg(i));
        QFile f(files.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
        whole += b;
    }
    QStringList destinations{dir.path()};
    QTemporaryDir shm(QStringLiteral("/dev/shm/rb-join-XXXXXX"));
    if (shm.isValid()) destinations << shm.path();
    for (const QString& folder : destinations) {
        SCOPED_TRACE(folder.toStdString());
        std::atomic<bool> abort{false};
        RecordingSink sink;
        const QString out = folder + "/out.bin";
        ASSERT_EQ(JoinFileList(files, out, kJoinerBufferSize, sink, abort).code, 0);
        EXPECT_TRUE(readAll(out) == whole) << "the sources in order, byte for byte";
        for (size_t i = 0; i < sizes.size(); ++i) {
            const auto p = sink.progressOf(int(i + 1));
            EXPECT_EQ(qint64(p.size()), (sizes[i] + kJoinerBufferSize - 1) / kJoinerBufferSize)
                << "one per chunk";
            if (!p.empty()) {
                EXPECT_EQ(p.back().position, sizes[i]);
            }
        }
    }
}

// The engine object: its work on a worker, its events on the owner's thread in the order
// they were raised, Aborted before Done, no Done after an error.
TEST(Engine, ObjectRaisesItsEventsInOrderOnTheOwnersThread) {
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        const QString p = dir.filePath(QString::number(i));
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes(1000 * (i + 1), char('a' + i)));
        files << p;
    }
    cFileTools tools;
    QStringList order;
    const Qt::HANDLE owner = QThread::currentThreadId();
    bool offThread = false;
    QObject::connect(&tools, &cFileTools::ProgressFileJoin,
                     [&](const QString&, int file, int percent, qint64) {
                         offThread |= QThread::currentThreadId() != owner;
                         if (percent == 100) order << QStringLiteral("file%1").arg(file);
                     });
    QObject::connect(&tools, &cFileTools::Aborted, [&] { order << "aborted"; });
    QObject::connect(&tools, &cFileTools::Done, [&] { order << "done"; });
    QObject::connect(&tools, &cFileTools::Error,
                     [&](int code, const QString&) { order << QString::number(code); });
    QSignalSpy finished(&tools, &cFileTools::Finished);

    tools.Init();
    for (const QString& f : files)
        tools.FilesAdd(f);
    EXPECT_EQ(tools.FilesCounter(), 3);
    tools.setBufferSize(0x6000);
    tools.setDestinationFile(dir.filePath("out"));
    ASSERT_EQ(tools.JoinFiles(), 0);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(order, QStringList({"file1", "file2", "file3", "done"}));
    EXPECT_FALSE(offThread);
    EXPECT_EQ(QFileInfo(dir.filePath("out")).size(), 6000);

    // A missing source: its error, and no Done.
    order.clear();
    tools.FilesAdd(dir.filePath("missing"));
    ASSERT_EQ(tools.JoinFiles(), 0);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(order, QStringList({"file1", "file2", "file3", "-5"}));
    EXPECT_EQ(tools.Result(), kCannotOpenSource);

    // Nothing to join: told as the call returns.
    order.clear();
    tools.Init();
    EXPECT_EQ(tools.JoinFiles(), kNothingToJoin);
    EXPECT_EQ(order, QStringList({"-2"}));

    // The same chunked copy for one file.
    QSignalSpy copied(&tools, &cFileTools::ProgressFileCopy);
    ASSERT_EQ(tools.CopyFile(files[2], dir.filePath("copy")), 0);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(readAll(dir.filePath("copy")), readAll(files[2]));
    ASSERT_FALSE(copied.isEmpty());
    EXPECT_EQ(copied.last().at(1).toInt(), 100);
}

} // namespace
