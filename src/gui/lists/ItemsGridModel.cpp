#include "ItemsGridModel.h"

#include "ListImages.h"

#include <QStringList>

namespace rb::gui {

ItemsGridModel::ItemsGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int ItemsGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ItemsGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ItemColumnCount;
}

int ItemsGridModel::IconNumber(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : -1;
}

QVariant ItemsGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const ItemRecord& r = m_rows[size_t(index.row())];
    const int column = index.column() + 1;
    const bool iconColumn = column == ColInc || column == ColType;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (iconColumn) return {};
        return r.at(column);
    case Qt::DecorationRole:
        if (iconColumn) return GridImage(IconNumber(r.at(column)));
        return {};
    case IconRole:
        return iconColumn ? IconNumber(r.at(column)) : -1;
    case Qt::TextAlignmentRole:
        if (column == ColProgress) return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case PercentRole:
        return ProgressFraction(r.COL_PERCENT);
    default:
        return {};
    }
}

QVariant ItemsGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ItemColumnCount) return {};
    if (role == Qt::DisplayRole) return ItemColumns()[size_t(section)].caption;
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ItemsGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

Qt::DropActions ItemsGridModel::supportedDropActions() const {
    return Qt::CopyAction;
}

QStringList ItemsGridModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

void ItemsGridModel::setRecords(std::vector<ItemRecord> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ItemsGridModel::appendRecords(std::vector<ItemRecord> rows) {
    if (rows.empty()) return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    if (m_rows.empty()) {
        m_rows = std::move(rows);
    } else {
        m_rows.reserve(m_rows.size() + rows.size());
        for (ItemRecord& r : rows)
            m_rows.push_back(std::move(r));
    }
    endInsertRows();
}

void ItemsGridModel::setRecord(int row, const ItemRecord& r) {
    if (row < 0 || row >= int(m_rows.size())) return;
    m_rows[size_t(row)] = r;
    touch(row, 0, ItemColumnCount - 1);
}

void ItemsGridModel::setText(int row, int column, const QString& text) {
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= ItemColumnCount) return;
    QString& cell = m_rows[size_t(row)].at(column + 1);
    if (cell == text) return;
    cell = text;
    touch(row, column, column);
    // The bar of the Progress cell is drawn from the fraction.
    if (column + 1 == ColPercent) touch(row, ColProgress - 1, ColProgress - 1);
}

void ItemsGridModel::removeRowAt(int row) {
    if (row < 0 || row >= int(m_rows.size())) return;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void ItemsGridModel::clear() {
    if (m_rows.empty()) return;
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    endResetModel();
}

void ItemsGridModel::swapRows(int a, int b) {
    const int n = int(m_rows.size());
    if (a < 0 || b < 0 || a >= n || b >= n || a == b) return;
    std::swap(m_rows[size_t(a)], m_rows[size_t(b)]);
    touch(a, 0, ItemColumnCount - 1);
    touch(b, 0, ItemColumnCount - 1);
}

void ItemsGridModel::touch(int row, int firstColumn, int lastColumn) {
    emit dataChanged(index(row, firstColumn), index(row, lastColumn));
}

} // namespace rb::gui
