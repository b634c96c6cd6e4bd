// The joining engine alone against `cat a b c > out`: three files of N MB (300 by default)
// joined with the joiner's 24576-byte buffer, timed in the same run, alternating the two, best
// of three each. Prints both throughputs, the ratio, and the engine's peak memory growth.
//   rb-bench-join [MB] [FOLDER]
// With --join it only joins the files given into OUT, once, so that a timer of whole processes
// can set it against `cat` over the same files:
//   rb-bench-join --join OUT FILE...
#include "core/join/JoinFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>

namespace {
struct NoSink : rb::join::JoinSink {
    void Progress(const QString&, int, int, qint64) override {}
    void Error(int code, const QString& text) override {
        std::fprintf(stderr, "error %d %s\n", code, qPrintable(text));
    }
};

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Drops the files from the page cache where allowed, so neither side reads from memory alone.
void dropCache(const QStringList& files) {
    for (const QString& f : files) {
        QFile file(f);
        if (file.open(QIODevice::ReadOnly)) ::posix_fadvise(file.handle(), 0, 0, POSIX_FADV_DONTNEED);
    }
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 3 && QString(argv[1]) == "--join") {
        QStringList files;
        for (int i = 3; i < argc; ++i)
            files << QString::fromLocal8Bit(argv[i]);
        NoSink sink;
        std::atomic<bool> abort{false};
        const auto r = rb::join::JoinFileList(files, QString::fromLocal8Bit(argv[2]),
                                              rb::join::kJoinerBufferSize, sink, abort);
        return r.code == 0 ? 0 : 1;
    }
    const qint64 mb = argc > 1 ? QString(argv[1]).toLongLong() : 300;
    QTemporaryDir tmp(argc > 2 ? QString(argv[2]) + "/rb-join-XXXXXX" : QDir::tempPath() + "/rb-join-XXXXXX");
    QStringList files;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 31 + 7);
    for (int n = 0; n < 3; ++n) {
        const QString p = tmp.filePath(QStringLiteral("part%1.mpeg").arg(n));
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        for (qint64 i = 0; i < mb; ++i)
            f.write(block);
        files << p;
    }
    const QString out = tmp.filePath("joined.mpeg");
    const double totalMB = 3.0 * mb;
    double bestEngine = 1e9, bestCat = 1e9;
    const long before = peakKb();
    for (int round = 0; round < 3; ++round) {
        dropCache(files);
        QFile::remove(out);
        QElapsedTimer t;
        t.start();
        NoSink sink;
        std::atomic<bool> abort{false};
        rb::join::JoinFileList(files, out, rb::join::kJoinerBufferSize, sink, abort);
        bestEngine = qMin(bestEngine, t.nsecsElapsed() / 1e9);

        dropCache(files);
        QFile::remove(out);
        t.restart();
        QProcess cat;
        cat.setStandardOutputFile(out);
        cat.start("cat", files);
        cat.waitForFinished(-1);
        bestCat = qMin(bestCat, t.nsecsElapsed() / 1e9);
    }
    const long growth = peakKb() - before;
    std::printf("joined 3 x %lld MB: engine %.0f MB/s, cat %.0f MB/s, ratio %.2f (engine/cat throughput, "
                "best of 3); peak memory grew by %ld KB\n",
                mb, totalMB / bestEngine, totalMB / bestCat, bestCat / bestEngine, growth);
    return 0;
}
