// Loading and saving a 10,000-item list against a plain copy of the same bytes (read the
// whole file, write it to another file). The runs of each kind are interleaved so that the
// noise of a busy machine falls on all of them alike. The best run of each kind is the
// figure least disturbed by other processes; the medians are printed beside it.
#include "core/lists/ItemsListFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <vector>

using namespace rb;

namespace {

std::vector<ItemRecord> makeItems(const QString& dir, int count) {
    std::vector<ItemRecord> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Holiday clip %1 – Strand.mp4").arg(i, 5, 10, QLatin1Char('0'));
        const QString src = dir + QLatin1Char('/') + name;
        QFile f(src);
        if (f.open(QIODevice::WriteOnly)) f.close();
        ItemRecord r = ItemRecord::NewItem();
        r.Type = QStringLiteral("2");
        r.ItemName = name;
        r.Time = QStringLiteral("0:03:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
        r.Size = QStringLiteral("%1 MB").arg(10 + i % 90);
        r.Source = src;
        r.Info = QStringLiteral("Video: h264 1280x720 25 fps, Audio: aac 48000 Hz stereo");
        r.TagTitle = QStringLiteral("[name]");
        r.VidCodec = QStringLiteral("h264");
        r.VidResolution = QStringLiteral("1280x720");
        r.VidFPS = QStringLiteral("25");
        r.VidBitrate = QStringLiteral("1200 kb/s");
        r.AudCodec = QStringLiteral("aac");
        r.AudSamples = QStringLiteral("48000");
        r.AudBitrate = QStringLiteral("128 kb/s");
        r.AudChannels = QStringLiteral("2");
        items.push_back(std::move(r));
    }
    return items;
}

double ms(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

struct Stat {
    double best, median;
};
Stat stat(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return {t.front(), t[t.size() / 2]};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Freed memory stays with the process. On a virtual machine that hands freed pages back
    // to its host, touching fresh memory again is slow and would fall on whichever run
    // allocates next, not on the work being measured.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    const int count = 10000;
    const int runs = 31;
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    const std::vector<ItemRecord> items = makeItems(dir, count);
    const QString list = dir + QStringLiteral("/bench.flst");
    const QString copy = dir + QStringLiteral("/copy.flst");
    const QString saved = dir + QStringLiteral("/saved.flst");
    if (!WriteItemsListFile(list, items)) return 1;
    const qint64 bytes = QFile(list).size();

    if (qEnvironmentVariableIsSet("LIST_BENCH_PROFILE_LOAD")) { // for a profiler: loading only
        size_t n = 0;
        for (int i = 0; i < 200; ++i)
            n += ReadItemsListFile(list).items.size();
        return n == 0;
    }

    std::vector<double> copyT, atomicCopyT, loadT, parseT, saveT;
    size_t loaded = 0;
    for (int run = 0; run < runs; ++run) {
        // A new file each time: rewriting a just-replaced file makes the file system flush it.
        QFile::remove(copy);
        copyT.push_back(ms([&] {
            QFile in(list);
            in.open(QIODevice::ReadOnly);
            const QByteArray all = in.readAll();
            QFile out(copy);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            out.write(all);
        }));
        // The same copy written the way a list is saved: a temporary file, synced, renamed.
        atomicCopyT.push_back(ms([&] {
            QFile in(list);
            in.open(QIODevice::ReadOnly);
            const QByteArray all = in.readAll();
            QSaveFile out(copy);
            out.open(QIODevice::WriteOnly);
            out.write(all);
            out.commit();
        }));
        ItemsListContent content; // freed outside the timing, as a grid frees its old rows later
        loadT.push_back(ms([&] { content = ReadItemsListFile(list); }));
        loaded = content.items.size();
        content = {};
        parseT.push_back(ms([&] {
            QFile in(list);
            in.open(QIODevice::ReadOnly);
            content = ParseItemsList(in.readAll(), [](const QString&) { return true; });
        }));
        saveT.push_back(ms([&] { (void)WriteItemsListFile(saved, items); }));
    }
    const Stat copyS = stat(copyT), atomicS = stat(atomicCopyT), loadS = stat(loadT), parseS = stat(parseT),
               saveS = stat(saveT);
    std::printf("items list of %d items, %.2f MB, %zu loaded, %d runs\n", count, bytes / 1048576.0, loaded,
                runs);
    std::printf("                                       best    ratio    median   ratio\n");
    auto line = [&](const char* what, Stat s, Stat peer, const char* peerName) {
        std::printf("%-32s %8.2f ms %5.2f x %8.2f ms %5.2f x  %s\n", what, s.best, s.best / peer.best,
                    s.median, s.median / peer.median, peerName);
    };
    line("plain copy (read + write)", copyS, copyS, "");
    line("copy written atomically, synced", atomicS, copyS, "plain copy");
    line("load list", loadS, copyS, "plain copy");
    line("  without the source check", parseS, copyS, "plain copy");
    line("save list (atomic, synced)", saveS, copyS, "plain copy");
    line("save list (atomic, synced)", saveS, atomicS, "atomic copy");
    return loaded == size_t(count) ? 0 : 1;
}
