#include "ListImages.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace rb::gui {

namespace {

QPixmap DrawGridImage(int number) {
    const int s = 16;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x2b, 0x4a, 0x7a);
    switch (number) {
    case 0:
    case 1: // a check box, ticked when marked
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        if (number == 1) {
            p.setPen(QPen(QColor(0x1f, 0x8a, 0x3a), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF{{4.5, 8}, {7, 10.5}, {11.5, 5}});
        }
        break;
    case 2: { // video: a film strip
        p.setPen(QPen(ink, 1));
        p.setBrush(QColor(0x3d, 0x6d, 0xb5));
        p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int x = 3; x <= 12; x += 3) {
            p.drawRect(QRectF(x, 4.5, 1.5, 1.5));
            p.drawRect(QRectF(x, 10, 1.5, 1.5));
        }
        break;
    }
    case 3: { // audio: a note
        p.setPen(QPen(ink, 1.5));
        p.setBrush(ink);
        p.drawEllipse(QRectF(3, 10, 4, 3.5));
        p.drawEllipse(QRectF(9, 8.5, 4, 3.5));
        p.drawLine(QPointF(6.8, 11.5), QPointF(6.8, 3));
        p.drawLine(QPointF(12.8, 10), QPointF(12.8, 2));
        p.drawLine(QPointF(6.8, 3), QPointF(12.8, 2));
        break;
    }
    default:
        break;
    }
    return pm;
}

} // namespace

QIcon GridImage(int number) {
    static QHash<int, QIcon> cache;
    if (number < 0 || number > 3) return {};
    auto it = cache.find(number);
    if (it == cache.end()) it = cache.insert(number, QIcon(DrawGridImage(number)));
    return *it;
}

QIcon ListsMenuImage(int number) {
    QStyle* st = QApplication::style();
    switch (number) {
    case 17:
        return st->standardIcon(QStyle::SP_DirHomeIcon); // the lists root
    case 42:
        return st->standardIcon(QStyle::SP_FileIcon); // a list
    case 43:
        return st->standardIcon(QStyle::SP_FileDialogContentsView); // the open list
    case 48:
        return st->standardIcon(QStyle::SP_FileDialogNewFolder); // new list
    case 49:
        return st->standardIcon(QStyle::SP_FileDialogDetailedView); // rename
    case 50:
        return st->standardIcon(QStyle::SP_TrashIcon); // remove
    case 51:
        return st->standardIcon(QStyle::SP_FileDialogInfoView); // properties
    case 0:
        return st->standardIcon(QStyle::SP_ArrowUp); // move up
    case 1:
        return st->standardIcon(QStyle::SP_ArrowDown); // move down
    case 2:
        return st->standardIcon(QStyle::SP_FileDialogNewFolder); // add
    case 3:
    case 27:
        return st->standardIcon(QStyle::SP_TrashIcon); // remove
    case 4:
        return st->standardIcon(QStyle::SP_DirOpenIcon); // add from local, open folder
    case 7:
    case 8:
    case 10:
        return st->standardIcon(QStyle::SP_FileDialogListView); // tools and options pages
    case 12:
        return st->standardIcon(QStyle::SP_DialogHelpButton); // help, destination
    case 22:
        return st->standardIcon(QStyle::SP_MessageBoxInformation); // about
    case 74:
        return st->standardIcon(QStyle::SP_DialogApplyButton); // mark or unmark all
    case 80:
        return st->standardIcon(QStyle::SP_MediaSkipBackward); // move to first
    case 81:
        return st->standardIcon(QStyle::SP_MediaSkipForward); // move to last
    default:
        return {};
    }
}

} // namespace rb::gui
