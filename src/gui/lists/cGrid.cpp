/*
 * A table view over an ItemsGridModel that turns the 1-based row and column numbers its callers
 * use into the model's 0-based indexes and sends every row and cell change to the items list the
 * model shows. Around a model reset, the two reset handlers work as a pair: the first records the
 * current cell's item id, row and column, and the second puts the current cell back on that item,
 * or near its old place if the item is gone. A resize refits the shown columns to the viewport
 * width. Mouse presses, hovering, double clicks and dropped local files come out as signals that
 * use 1-based numbers, bit flags and twips.
 */
#include "cGrid.h"

#include "ItemsGridDelegate.h"
#include "ItemsGridModel.h"
#include "core/settings/AppOptions.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QUrl>

namespace rb::gui {

namespace {
// Mouse positions are reported in twips at 15 per pixel, so a click at x = 10 px is sent as 150.
constexpr int TwipsPerPixel = 15;
} // namespace

// setModel must come before the selectionModel() connection below, because the view has no
// selection model of its own until a model is set.
cGrid::cGrid(QWidget* parent) : QTableView(parent), m_model(new ItemsGridModel(this)) {
    setObjectName(QStringLiteral("cGrid1"));
    setModel(m_model);
    setItemDelegate(new ItemsGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    SetMultiRowSelect(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setIconSize(QSize(16, 16));
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setMouseTracking(true);
    verticalHeader()->hide();
    // Fixed row heights keep the grid quick with many thousands of rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // SetStandardRowHeight lowers the header's minimum section size when needed, so the 28-pixel
    // default is never below the minimum.
    SetStandardRowHeight(28);
    horizontalHeader()->setHighlightSections(false);
    // A column marked not shown is hidden, and its stored width is never applied.
    const auto& cols = ItemColumns();
    for (int c = 0; c < ItemColumnCount; ++c) {
        if (cols[size_t(c)].shown)
            setColumnWidth(c, cols[size_t(c)].width);
        else
            setColumnHidden(c, true);
    }
    // The shown columns fill the grid: a change of its width scales them (fitColumns).
    // Selected rows keep the window text colour.
    QPalette pal = palette();
    pal.setColor(QPalette::HighlightedText, pal.color(QPalette::WindowText));
    pal.setColor(QPalette::Highlight, QColor(0xcc, 0xe4, 0xf7));
    setPalette(pal);

    // m_kept is cleared first, so a reset during setList (m_switching) or with no current row
    // keeps nothing. Otherwise it records the item id at the current row and the 1-based row and
    // column.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_kept = {};
        const int row = CurrentRow();
        if (!m_switching && row >= 1) m_kept = {list()->idAt(row - 1), row, CurrentColumn()};
    });
    // std::exchange empties m_kept, so a later reset that did not pass through the handler above
    // cannot reuse it. indexOf gives -1 for a vanished item, which makes at 0 and selects the old
    // row, clamped: kept row 7 in a list now 5 long lands on row 5.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        const KeptCell kept = std::exchange(m_kept, {});
        if (kept.row < 1 || RowCount() == 0) return;
        const int at = list()->indexOf(kept.id) + 1;
        SetCurrentCell(at >= 1 ? at : qMin(kept.row, RowCount()), kept.column);
    });
    // Selection changes are reported with 1-based numbers. An invalid current index, such as one
    // with no cell current, sends nothing.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& cur) {
        if (cur.isValid()) emit SelectionChanged(cur.row() + 1, cur.column() + 1);
    });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { emit CellDoubleClick(i.row() + 1, i.column() + 1); });
    ApplyViewOptions();
}

int cGrid::ColumnOfKey(const QString& key) const {
    return ItemColumnOfKey(key);
}

int cGrid::ColumnCount() const {
    return ItemColumnCount;
}

const std::shared_ptr<ItemsList>& cGrid::list() const {
    return m_model->list();
}

// m_switching stays true through the model's reset, so the reset handlers keep no cell from the
// old list, whose item ids mean nothing in the new one. The hover row is cleared for the same
// reason.
void cGrid::setList(std::shared_ptr<ItemsList> list) {
    m_hoverRow = 0;
    m_switching = true;
    m_model->setList(std::move(list));
    m_switching = false;
}

int cGrid::RowCount() const {
    return list()->count();
}

// Rows are 1-based here, and the list is indexed from 0.
const ItemRecord& cGrid::Row(int row) const {
    return list()->at(row - 1);
}

const std::vector<ItemRecord>& cGrid::Rows() const {
    return list()->records();
}

void cGrid::AppendRow(const ItemRecord& item) {
    list()->append(item);
}

void cGrid::AppendRows(std::vector<ItemRecord> items) {
    list()->append(std::move(items));
}

void cGrid::SetRows(std::vector<ItemRecord> items) {
    list()->setRecords(std::move(items));
}

void cGrid::SetRow(int row, const ItemRecord& item) {
    list()->setRecord(row - 1, item);
}

void cGrid::DeleteRow(int row) {
    list()->remove(row - 1);
}

void cGrid::ClearAll() {
    m_hoverRow = 0;
    list()->clear();
}

bool cGrid::validCell(int row, int column) const {
    return row >= 1 && row <= RowCount() && column >= 1 && column <= ItemColumnCount;
}

QString cGrid::CellText(int row, int column) const {
    return list()->cell(row - 1, column);
}

QString cGrid::CellText(int row, const QString& key) const {
    return CellText(row, ColumnOfKey(key));
}

// Only a row exactly one past the end grows the list. With 3 rows, writing row 4 appends an empty
// record and then writes index 3. The column check only decides the append.
void cGrid::SetCellText(int row, int column, const QString& text) {
    if (row == RowCount() + 1 && column >= 1 && column <= ItemColumnCount) AppendRow(ItemRecord{});
    list()->setCell(row - 1, column, text);
}

void cGrid::SetCellText(int row, const QString& key, const QString& text) {
    SetCellText(row, ColumnOfKey(key), text);
}

// Only the Inc and Type columns carry icons. Their stored text is turned into an icon number by
// ItemsGridModel::IconNumber.
int cGrid::CellIcon(int row, int column) const {
    if (column != ColInc && column != ColType) return -1;
    return ItemsGridModel::IconNumber(CellText(row, column));
}

// A negative icon is written as empty text.
void cGrid::SetCellIcon(int row, int column, int icon) {
    if (column != ColInc && column != ColType) return;
    SetCellText(row, column, icon < 0 ? QString() : QString::number(icon));
}

// In an icon column, the text argument is ignored. An icon of -1 leaves the cell as it is but
// still appends the row when it is RowCount() + 1.
void cGrid::SetCell(int row, int column, const QString& text, int icon) {
    const bool iconColumn = column == ColInc || column == ColType;
    // The icon columns keep their icon number as their text.
    if (iconColumn) {
        if (icon >= 0)
            SetCellIcon(row, column, icon);
        else if (row == RowCount() + 1)
            AppendRow(ItemRecord{});
        return;
    }
    SetCellText(row, column, text);
}

// For an invalid cell, the default GridCell comes back: row and column 0, icon -1.
GridCell cGrid::CellAt(int row, int column) const {
    GridCell c;
    if (!validCell(row, column)) return c;
    c.RowNo = row;
    c.ColumnNo = column;
    c.IsSelected = IsRowSelected(row);
    c.DrawFlags = column == ColProgress ? ProgressDrawFlags : 0;
    const bool iconColumn = column == ColInc || column == ColType;
    c.Content = iconColumn ? QString() : CellText(row, column);
    c.IconNo = CellIcon(row, column);
    return c;
}

// Repaints one cell by telling the model about a 0-based row and a column range that starts and
// ends at the same column.
void cGrid::RepaintCell(int row, int column) {
    if (validCell(row, column)) m_model->touch(row - 1, column - 1, column - 1);
}

// 0 means no cell is current.
int cGrid::CurrentRow() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

int cGrid::CurrentColumn() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() + 1 : 0;
}

// Keeps the current column, or uses Type when no cell is current.
void cGrid::SetCurrentRow(int row) {
    SetCurrentCell(row, CurrentColumn() > 0 ? CurrentColumn() : ColType);
}

// ClearAndSelect with Rows leaves the new row as the only selection. Scrolling happens only while
// drawing is on, so ReplaceRow scrolls for itself after it turns drawing back on.
void cGrid::SetCurrentCell(int row, int column) {
    if (!validCell(row, column)) return;
    const QModelIndex i = m_model->index(row - 1, column - 1);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (m_drawing) scrollTo(i);
}

bool cGrid::IsRowSelected(int row) const {
    return row >= 1 && row <= RowCount() && selectionModel()->isRowSelected(row - 1, {});
}

// Sorted ascending, because the selection model returns rows in selection order.
QList<int> cGrid::SelectedRows() const {
    QList<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows << i.row() + 1;
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A repeated call does nothing. Turning drawing on repaints the whole viewport, so changes made
// while updates were off become visible.
void cGrid::DrawingOn(bool on) {
    if (m_drawing == on) return;
    m_drawing = on;
    setUpdatesEnabled(on);
    if (on) viewport()->update();
}

void cGrid::SetStandardRowHeight(int pixels) {
    verticalHeader()->setMinimumSectionSize(qMin(pixels, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(pixels);
}

void cGrid::SetShowLines(bool on) {
    setShowGrid(on);
}

// Turning tracking off also clears the hover row, which repaints that row without its highlight.
void cGrid::SetHoverTracking(bool on) {
    m_hoverTracking = on;
    if (!on) setHoverRow(0);
    viewport()->update();
}

void cGrid::SetMultiRowSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void cGrid::ApplyViewOptions() {
    SetShowLines(g_Options.View.bDisplayGridLine);
    SetHoverTracking(g_Options.View.bDisplayGridHotTrack);
}

// Example: with current row 3 and lMove -1, t is 2, and list indexes 2 and 1 are exchanged, with
// the current cell following to row 2. A move of zero or one that would leave the rows does
// nothing.
void cGrid::ReplaceRow(int lMove) {
    const int s = CurrentRow();
    const int t = s + lMove;
    if (s < 1 || t < 1 || t > RowCount() || lMove == 0) return;
    DrawingOn(false);
    list()->exchange(s - 1, t - 1);
    SetCurrentCell(t, CurrentColumn());
    DrawingOn(true);
    scrollTo(m_model->index(t - 1, CurrentColumn() - 1));
}

// The list is told which row to change by the item id at that row, not by its index.
void cGrid::DrowProgress(int lRow, const QString& sText, bool bPercent) {
    if (lRow < 1 || lRow > RowCount()) return;
    list()->DrowProgress(list()->idAt(lRow - 1), sText, bPercent);
    RepaintCell(lRow, ColProgress);
}

void cGrid::resizeEvent(QResizeEvent* ev) {
    QTableView::resizeEvent(ev);
    fitColumns();
}

// A width already fitted is skipped. m_fittedWidth is set only once fitting goes ahead, so a
// failed attempt is retried on the next resize.
void cGrid::fitColumns() {
    const int room = viewport()->width();
    if (room <= 0 || room == m_fittedWidth) return;
    QHeaderView* h = horizontalHeader();
    // The icon column keeps its width; the text columns share the rest in their current
    // proportions, the last one taking what the rounding leaves.
    const int fixed = isColumnHidden(ColType - 1) ? 0 : columnWidth(ColType - 1);
    QList<int> scaled;
    int sum = 0;
    for (int c = 0; c < h->count(); ++c)
        if (!isColumnHidden(c) && c != ColType - 1) {
            scaled << c;
            sum += columnWidth(c);
        }
    if (scaled.isEmpty() || sum <= 0) return;
    m_fittedWidth = room;
    int share = room - fixed;
    // Each text column is kept at least 30 pixels or the header minimum, so on a narrow grid the
    // sum can exceed room.
    const int least = qMax(h->minimumSectionSize(), 30);
    // A range by time ("00:01:30 - 00:05:00") is the longest text of the Range column: where
    // its share would cut it, the column takes that width and the others share the rest.
    const int range = ColRange - 1;
    const int rangeWidth = RangeColumnWidth();
    // The Range column is taken out only when other columns remain to share the space.
    if (scaled.size() > 1 && scaled.contains(range) &&
        double(columnWidth(range)) * share / sum < rangeWidth) {
        setColumnWidth(range, rangeWidth);
        scaled.removeOne(range);
        sum = 0;
        for (int c : scaled)
            sum += columnWidth(c);
        share -= rangeWidth;
        if (sum <= 0) return;
    }
    int used = 0;
    for (int i = 0; i < scaled.size(); ++i) {
        const int c = scaled[i];
        // Example: room 600 with a 20-pixel Type column gives share 580. Text columns of 100 and
        // 300 (sum 400) become 100 × 580 / 400 = 145 and 580 − 145 = 435.
        const int w = i + 1 < scaled.size() ? int(double(columnWidth(c)) * share / sum) : share - used;
        setColumnWidth(c, qMax(least, w));
        used += qMax(least, w);
    }
}

int cGrid::RangeColumnWidth() const {
    // The text, the cell's margins at both sides, and a little air.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(QStringLiteral("00:00:00 - 00:00:00")) + 2 * margin + 8;
}

void cGrid::mousePressEvent(QMouseEvent* ev) {
    // The base handler runs first, so the selection has already moved when MouseButton is emitted.
    QTableView::mousePressEvent(ev);
    int button = 0;
    if (ev->button() == Qt::LeftButton)
        button = 1;
    else if (ev->button() == Qt::RightButton)
        button = 2;
    else if (ev->button() == Qt::MiddleButton)
        button = 4;
    const Qt::KeyboardModifiers m = ev->modifiers();
    // The modifier flags are combined as bits, so Shift with Ctrl gives 3.
    const int shift =
        (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
    const QPoint at = ev->position().toPoint();
    emit MouseButton(button, shift, at.x() * TwipsPerPixel, at.y() * TwipsPerPixel);
}

void cGrid::mouseMoveEvent(QMouseEvent* ev) {
    // Hovering is followed only while tracking is on. A point below the last row gives row 0.
    QTableView::mouseMoveEvent(ev);
    if (m_hoverTracking) {
        const QModelIndex i = indexAt(ev->position().toPoint());
        setHoverRow(i.isValid() ? i.row() + 1 : 0);
    }
}

void cGrid::leaveEvent(QEvent* ev) {
    // Leaving the grid clears the hover row.
    QTableView::leaveEvent(ev);
    setHoverRow(0);
}

// Only the horizontal strips of the old and new hover rows are repainted. Row 0, or a row past the
// end, is skipped.
void cGrid::setHoverRow(int row) {
    if (row == m_hoverRow) return;
    const int old = m_hoverRow;
    m_hoverRow = row;
    for (int r : {old, row})
        if (r >= 1 && r <= RowCount())
            viewport()->update(QRect(0, rowViewportPosition(r - 1), viewport()->width(), rowHeight(r - 1)));
}

// Any drag that carries URLs is accepted here. Other drags get the table view's default handling.
void cGrid::dragEnterEvent(QDragEnterEvent* ev) {
    if (ev->mimeData()->hasUrls())
        ev->acceptProposedAction();
    else
        QTableView::dragEnterEvent(ev);
}

void cGrid::dragMoveEvent(QDragMoveEvent* ev) {
    if (ev->mimeData()->hasUrls())
        ev->acceptProposedAction();
    else
        QTableView::dragMoveEvent(ev);
}

// Only local files are collected. The drop is accepted even when no URL is local, but FilesDropped
// is emitted only if at least one file was found.
void cGrid::dropEvent(QDropEvent* ev) {
    if (!ev->mimeData()->hasUrls()) {
        QTableView::dropEvent(ev);
        return;
    }
    QStringList files;
    for (const QUrl& u : ev->mimeData()->urls())
        if (u.isLocalFile()) files << u.toLocalFile();
    ev->acceptProposedAction();
    if (!files.isEmpty()) emit FilesDropped(files);
}

} // namespace rb::gui
