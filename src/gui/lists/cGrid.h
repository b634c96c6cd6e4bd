#pragma once
// The items grid: a view of an items list, one row per item, the 25 keyed columns of an item
// (most of them hidden data columns). Rows and columns count from 1 and columns are found by
// key, the way every window that works on the items addresses them; every change goes to the
// list, and the grid shows it as the list tells.
#include "core/lists/ItemsList.h"

#include <QTableView>

#include <memory>
#include <vector>

namespace rb::gui {

class ItemsGridModel;

// A snapshot of one cell; change cells through cGrid::SetCell.
struct GridCell {
    int RowNo = 0;
    int ColumnNo = 0;
    bool IsSelected = false; // its row
    int DrawFlags = 0;
    QString Content;
    int IconNo = -1;
};

class cGrid : public QTableView {
    Q_OBJECT
public:
    explicit cGrid(QWidget* parent = nullptr);

    ItemsGridModel* itemsModel() const { return m_model; }
    // The list shown; a grid starts with an empty list of its own.
    const std::shared_ptr<ItemsList>& list() const;
    void setList(std::shared_ptr<ItemsList> list);

    // Columns.
    int ColumnOfKey(const QString& key) const;
    int ColumnCount() const;

    // Rows.
    int RowCount() const;
    const ItemRecord& Row(int row) const;
    const std::vector<ItemRecord>& Rows() const;
    // Appends one row (the grid's only way of growing) or many at once.
    void AppendRow(const ItemRecord& item);
    void AppendRows(std::vector<ItemRecord> items);
    // Replaces every row at once (the rows are new items).
    void SetRows(std::vector<ItemRecord> items);
    void SetRow(int row, const ItemRecord& item);
    void DeleteRow(int row);
    // Rows go, columns stay.
    void ClearAll();

    // Cells. Texts of the icon columns (Inc, Type) are their icon numbers.
    QString CellText(int row, int column) const;
    QString CellText(int row, const QString& key) const;
    // Writing row RowCount() + 1 appends a new, empty row first.
    void SetCellText(int row, int column, const QString& text);
    void SetCellText(int row, const QString& key, const QString& text);
    int CellIcon(int row, int column) const; // -1 none
    void SetCellIcon(int row, int column, int icon);
    // Writes the text and, for the icon columns, the icon (-1 keeps it); RowCount() + 1 appends.
    void SetCell(int row, int column, const QString& text, int icon = -1);
    GridCell CellAt(int row, int column) const;
    void RepaintCell(int row, int column);

    // The current cell; setting it selects its row alone.
    int CurrentRow() const;
    int CurrentColumn() const;
    void SetCurrentRow(int row);
    void SetCurrentCell(int row, int column);
    bool IsRowSelected(int row) const;
    QList<int> SelectedRows() const;

    // False holds repainting during bulk changes.
    void DrawingOn(bool on);
    bool IsDrawingOn() const { return m_drawing; }

    // Look settings.
    void SetStandardRowHeight(int pixels);
    void SetShowLines(bool on);
    void SetHoverTracking(bool on);
    bool HoverTracking() const { return m_hoverTracking; }
    void SetMultiRowSelect(bool on);
    // Grid lines and hover tracking as the options say.
    void ApplyViewOptions();
    // The row under the mouse (1-based), 0 for none.
    int HoverRow() const { return m_hoverRow; }
    // The least width the Range column takes when the columns are fitted to the grid: a
    // range by time shows whole.
    int RangeColumnWidth() const;

    // Exchanges the current row with the row lMove places away (negative is up) and makes
    // that row current. The caller checks the bounds and saves the list.
    void ReplaceRow(int lMove);
    // Sets the progress cells of a row and repaints its Progress cell: with bPercent the
    // text is a percentage drawn as a bar, without it a status text with an empty bar.
    void DrowProgress(int lRow, const QString& sText, bool bPercent);

signals:
    void SelectionChanged(int row, int column);
    void CellDoubleClick(int row, int column);
    // button: 1 left, 2 right, 4 middle; shift: 1 Shift, 2 Ctrl, 4 Alt; x, y in twips.
    void MouseButton(int button, int shift, int x, int y);
    void FilesDropped(const QStringList& files);

protected:
    void resizeEvent(QResizeEvent* ev) override;
    void mousePressEvent(QMouseEvent* ev) override;
    void mouseMoveEvent(QMouseEvent* ev) override;
    void leaveEvent(QEvent* ev) override;
    void dragEnterEvent(QDragEnterEvent* ev) override;
    void dragMoveEvent(QDragMoveEvent* ev) override;
    void dropEvent(QDropEvent* ev) override;

private:
    // Where the current cell was when the list's rows were replaced (another process changed
    // its file): it stays on its item, or at its place when the item went.
    struct KeptCell {
        ItemId id = 0;
        int row = 0, column = 0;
    };
    bool validCell(int row, int column) const;
    void setHoverRow(int row);
    // Scales the shown columns so that together they are as wide as the grid.
    void fitColumns();

    ItemsGridModel* m_model;
    bool m_drawing = true;
    bool m_hoverTracking = false;
    int m_hoverRow = 0;
    int m_fittedWidth = 0;
    bool m_switching = false;
    KeptCell m_kept;
};

} // namespace rb::gui
