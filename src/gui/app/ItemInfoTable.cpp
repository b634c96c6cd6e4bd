/*
 * Shows one item's properties in a fixed two-column table. The constructor makes every row once,
 * with its name and an empty value cell. ShowItem only rewrites the value cells from the grid's
 * named columns. The row order of kInfoNames and the key order in ShowItem must therefore stay the
 * same.
 */
#include "ItemInfoTable.h"

#include "gui/lists/cGrid.h"

#include <QHeaderView>

namespace rb::gui {

namespace {

const char* const kInfoNames[] = {"File Name",        "Total Time",    "File Size", "Video Codec",
                                  "Video Resolution", "Video FPS",     "Bitrate",   "Audio Codec",
                                  "Audio Sample",     "Audio Bitrate", "Item"};
constexpr int kInfoRows = int(std::size(kInfoNames));

} // namespace

// Rows are made here and never added or removed, so item(r, 1) in ShowItem is never null.
ItemInfoTable::ItemInfoTable(QWidget* parent) : QTableWidget(kInfoRows, 2, parent) {
    setObjectName(QStringLiteral("cGridInfo"));
    setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    setColumnWidth(0, 110);
    horizontalHeader()->setStretchLastSection(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    for (int r = 0; r < kInfoRows; ++r) {
        setItem(r, 0, new QTableWidgetItem(QString::fromLatin1(kInfoNames[r])));
        setItem(r, 1, new QTableWidgetItem());
    }
}

void ItemInfoTable::ShowItem(const cGrid& grid, int row) {
    // Values are cleared first, so a row below 1 or an empty grid leaves a blank table rather than
    // the previous item.
    for (int r = 0; r < kInfoRows; ++r)
        item(r, 1)->setText(QString());
    if (row < 1 || grid.RowCount() == 0) return;
    // The columns of the rows above "Item", which shows the row's number.
    const char* keys[] = {"File",
                          "Time",
                          "Size",
                          "COL_FILEPROP_VIDEO_CODEC",
                          "COL_FILEPROP_VIDEO_RESOLUTION",
                          "COL_FILEPROP_VIDEO_FPS",
                          "COL_FILEPROP_VIDEO_BITRATE",
                          "COL_FILEPROP_VIDEO_AUDIO_CODEC",
                          "COL_FILEPROP_VIDEO_AUDIO_SAMPLE",
                          "COL_FILEPROP_VIDEO_AUDIO_BITRATE"};
    // The compiler keeps the keys one fewer than the rows, the last row "Item" being filled from
    // the row number instead.
    static_assert(std::size(keys) == kInfoRows - 1);
    for (int r = 0; r < kInfoRows - 1; ++r)
        item(r, 1)->setText(grid.CellText(row, QString::fromLatin1(keys[r])));
    item(kInfoRows - 1, 1)->setText(QString::number(row));
}

} // namespace rb::gui
