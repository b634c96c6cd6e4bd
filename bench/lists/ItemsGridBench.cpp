// The items grid with a 10,000-item list: opening the list into the grid, painting the
// visible rows at the top, middle and end, moving a row and saving, and one progress
// update. Each figure is the best of several runs; painting should not grow with the list.
#include "core/lists/ItemsListFile.h"
#include "core/settings/AppOptions.h"
#include "gui/lists/ListsPanel.h"
#include "gui/lists/cGrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace rb;
using namespace rb::gui;

namespace {
// Runs work the given number of times and returns the fastest run in milliseconds; the 1e300 start
// means the first run always replaces it, and zero runs return 1e300.
double bestMs(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}
} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the bench run without a display, unless the caller chose a
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString media = tmp.path() + QStringLiteral("/media/");
    const QString lists = tmp.path() + QStringLiteral("/Main/");
    QDir().mkpath(media);
    QDir().mkpath(lists);
    std::vector<ItemRecord> items;
    // Each item's Source names an empty file made here, so every source in the list exists on
    // disk.
    for (int i = 0; i < 10000; ++i) {
        ItemRecord r = ItemRecord::NewItem();
        r.Type = QStringLiteral("2");
        r.ItemName = QStringLiteral("clip %1.mp4").arg(i);
        r.Source = media + r.ItemName;
        r.Time = QStringLiteral("0:01:40");
        r.Size = QStringLiteral("12.0 MB");
        QFile f(r.Source);
        if (f.open(QIODevice::WriteOnly)) f.close();
        items.push_back(std::move(r));
    }
    if (!WriteItemsListFile(lists + QStringLiteral("Big.flst"), items)) return 1;
    g_Options.General.sItemsMainDir = lists;

    ListsPanel panel;
    panel.resize(1000, 700);
    panel.show();
    // Lets the shown panel lay itself out before anything is timed.
    app.processEvents();
    cGrid* g = panel.grid();
    // Each of the five runs opens the whole list into the grid again.
    const double open = bestMs(5, [&] {
        panel.OpenFirstList();
        app.processEvents();
    });
    QScrollBar* bar = g->verticalScrollBar();
    // Moves the scroll bar, then grabs the viewport, which paints only the rows in view at that
    // position.
    auto paintAt = [&](int value) {
        bar->setValue(value);
        return bestMs(5, [&] { (void)g->viewport()->grab(); });
    };
    // Declarators run in order, so the top is painted first and the maximum is read after the list
    // is open.
    const double top = paintAt(0), middle = paintAt(bar->maximum() / 2), end = paintAt(bar->maximum());
    // Row 5000 is made current before the moves, so every one of the five moves starts from the
    // middle of the list.
    g->SetCurrentRow(5000);
    const double move = bestMs(5, [&] {
        g->ReplaceRow(1);
        panel.SaveGridToFile();
        app.processEvents();
    });
    const double progress = bestMs(5, [&] {
        g->DrowProgress(5000, QStringLiteral("42"), true);
        app.processEvents();
    });

    std::printf("items grid with %d rows (best of 5)\n", g->RowCount());
    std::printf("open the list into the grid        %8.2f ms\n", open);
    std::printf("paint the visible rows: top        %8.2f ms\n", top);
    std::printf("                        middle     %8.2f ms\n", middle);
    std::printf("                        end        %8.2f ms\n", end);
    std::printf("move a row and save the list       %8.2f ms\n", move);
    std::printf("one progress update                %8.2f ms\n", progress);
    // Exits 0 only when the grid holds all 10,000 rows, so a list that failed to open fails the
    // run.
    return g->RowCount() == 10000 ? 0 : 1;
}
