/*
 * Adapts a shared items list to Qt's table model. follow relays each of the list's begin, end and
 * change signals to the matching model call, so views update without the model copying any data.
 * Record columns are keyed from 1 while model indexes count from 0, so data and the change relay
 * shift by one; touch takes 0-based values as they are.
 */
#include "ItemsGridModel.h"

#include "ListImages.h"

#include <QStringList>

namespace rb::gui {

ItemsGridModel::ItemsGridModel(QObject* parent)
    : QAbstractTableModel(parent), m_list(std::make_shared<ItemsList>()) {
    follow(m_list.get());
}

ItemsGridModel::~ItemsGridModel() {
    // The list may outlive the grid (a run holds it): it stops telling this model.
    if (m_list) m_list->disconnect(this);
}

void ItemsGridModel::setList(std::shared_ptr<ItemsList> list) {
    // A null list is replaced by an empty one, so m_list is never null; giving the current list
    // again returns without a reset.
    if (!list) list = std::make_shared<ItemsList>();
    if (list == m_list) return;
    beginResetModel();
    // The old list is disconnected inside the reset, so none of its signals reach the model once
    // it shows the new list.
    m_list->disconnect(this);
    m_list = std::move(list);
    follow(m_list.get());
    endResetModel();
}

void ItemsGridModel::follow(ItemsList* list) {
    connect(list, &ItemsList::aboutToReset, this, [this] { beginResetModel(); });
    connect(list, &ItemsList::reset, this, [this] { endResetModel(); });
    connect(list, &ItemsList::aboutToInsert, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(list, &ItemsList::inserted, this, [this] { endInsertRows(); });
    connect(list, &ItemsList::aboutToRemove, this,
            [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(list, &ItemsList::removed, this, [this] { endRemoveRows(); });
    connect(list, &ItemsList::changed, this, [this](int first, int last, int firstColumn, int lastColumn) {
        // The list reports 1-based columns: a change to columns 3 to 5 updates indexes 2 to 4.
        emit dataChanged(index(first, firstColumn - 1), index(last, lastColumn - 1));
    });
}

int ItemsGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_list->count();
}

int ItemsGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ItemColumnCount;
}

int ItemsGridModel::IconNumber(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    // Text that is not a whole number, empty text included, gives -1, for which GridImage returns
    // no picture.
    return ok ? n : -1;
}

QVariant ItemsGridModel::data(const QModelIndex& index, int role) const {
    // Rows past the list's count give an empty value rather than reading outside the list.
    if (!index.isValid() || index.row() >= m_list->count()) return {};
    const ItemRecord& r = m_list->at(index.row());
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
    // An invalid index stands for the empty area of the view, which accepts drops; with the copy
    // action and the uri-list type below, files can be dropped onto the grid.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

Qt::DropActions ItemsGridModel::supportedDropActions() const {
    return Qt::CopyAction;
}

QStringList ItemsGridModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

void ItemsGridModel::touch(int row, int firstColumn, int lastColumn) {
    emit dataChanged(index(row, firstColumn), index(row, lastColumn));
}

} // namespace rb::gui
