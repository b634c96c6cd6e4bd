// Adding 1,000 small media files to an empty items list through the "Adding..." routine:
// the time per file against probing the same files alone, and the longest stall of the
// user interface's event loop while it runs (a 1 ms timer measures the gaps).
//   rb-bench-add-files [COUNT]
#include "core/lists/AddingRules.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/UserSettings.h"
#include "gui/lists/cGrid.h"
#include "gui/lists/frmStat.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace rb;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    QTemporaryDir dir;
    qputenv("REELBATCH_HOME", dir.path().toLocal8Bit());
    InitIdentity();
    PrepareDataFolders();
    EnsureSettingsRoot();
    g_Options = LoadOptions();

    const QString seed = dir.path() + "/seed.mp4";
    if (QProcess::execute("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f",
                                     "lavfi", "-i", "sine=duration=1", "-shortest", seed}) != 0) {
        std::fprintf(stderr, "ffmpeg could not make the seed clip\n");
        return 1;
    }
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString p = dir.path() + QStringLiteral("/clip%1.mp4").arg(i, 4, 10, QLatin1Char('0'));
        QFile::copy(seed, p);
        paths << p;
    }

    // Probing alone, one file after the other.
    QElapsedTimer t;
    t.start();
    for (const QString& p : paths) ProbeForList(p);
    const double probeMs = t.nsecsElapsed() / 1e6;

    // The adding, with the event loop watched.
    gui::cGrid grid;
    qint64 last = 0, worst = 0;
    QElapsedTimer loopClock;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = loopClock.elapsed();
        if (last) worst = std::max(worst, now - last);
        last = now;
    });
    loopClock.start();
    tick.start();
    t.restart();
    const int added = gui::AddVideoFilesToList(paths, &grid, nullptr);
    const double addMs = t.nsecsElapsed() / 1e6;
    tick.stop();

    std::printf("files: %d, added: %d\n", count, added);
    std::printf("probing alone: %.2f ms per file\n", probeMs / count);
    std::printf("adding:        %.2f ms per file (%.2f x probing alone)\n", addMs / count, addMs / probeMs);
    std::printf("longest event-loop stall while adding: %lld ms\n", static_cast<long long>(worst));
    return added == count ? 0 : 1;
}
