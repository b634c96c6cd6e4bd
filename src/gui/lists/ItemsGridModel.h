#pragma once
// The rows of the items grid: one item record per row, the 25 keyed columns of the record.
// The mark and type columns show their icon number as a picture and no text.
#include "core/lists/ItemRecord.h"

#include <QAbstractTableModel>

#include <vector>

namespace rb::gui {

class ItemsGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The progress fraction (0 to 1) of a row, for drawing its bar.
    static constexpr int PercentRole = Qt::UserRole + 1;
    // The icon number of a cell, -1 for none.
    static constexpr int IconRole = Qt::UserRole + 2;

    explicit ItemsGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;

    // Rows and columns here count from 0, as the model's indexes do.
    const std::vector<ItemRecord>& records() const { return m_rows; }
    const ItemRecord& record(int row) const { return m_rows[size_t(row)]; }
    void setRecords(std::vector<ItemRecord> rows);
    void appendRecords(std::vector<ItemRecord> rows);
    void setRecord(int row, const ItemRecord& r);
    void setText(int row, int column, const QString& text);
    void removeRowAt(int row);
    void clear();
    void swapRows(int a, int b);
    // Tells the views that cells changed without changing them (a repaint).
    void touch(int row, int firstColumn, int lastColumn);

    static int IconNumber(const QString& text);

private:
    std::vector<ItemRecord> m_rows;
};

} // namespace rb::gui
