#include "ListImages.h"

#include "gui/widgets/AppIcons.h"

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

// A page with a coloured mark drawn over it: the program's own pictures for the commands
// the style has no standard icon for.
QPixmap DrawMenuImage(int number) {
    const int s = 16;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x2b, 0x4a, 0x7a);
    const QColor green(0x1f, 0x8a, 0x3a);
    const QColor red(0xc0, 0x28, 0x28);
    p.setPen(QPen(ink, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 9, 12));
    p.setPen(QPen(ink.lighter(160), 1));
    for (qreal y = 4.5; y < 12; y += 2.5)
        p.drawLine(QPointF(4, y), QPointF(10, y));
    switch (number) {
    case 2: // add: a green plus
        p.setPen(QPen(green, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 8.5), QPointF(12, 15));
        p.drawLine(QPointF(8.8, 11.8), QPointF(15.2, 11.8));
        break;
    case 3: // remove the selected items: a red minus
        p.setPen(QPen(red, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8.8, 11.8), QPointF(15.2, 11.8));
        break;
    case 14: { // tags: a price tag
        p.setPen(QPen(ink, 1));
        p.setBrush(QColor(0xe8, 0xb0, 0x30));
        p.drawPolygon(QPolygonF{{8, 8}, {13, 8}, {15.5, 11.5}, {13, 15}, {8, 15}});
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(9, 10.5, 2, 2));
        break;
    }
    case 23: // the range to convert: a stretch marked between two ends
        p.setPen(QPen(QColor(0x3d, 0x6d, 0xb5), 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(8, 12), QPointF(15, 12));
        p.setPen(QPen(ink, 1.5));
        p.drawLine(QPointF(8, 9), QPointF(8, 15));
        p.drawLine(QPointF(15, 9), QPointF(15, 15));
        break;
    case 24: // information: a blue disc with an "i"
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3d, 0x6d, 0xb5));
        p.drawEllipse(QRectF(8, 8, 8, 8));
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 11.5), QPointF(12, 14.5));
        p.drawPoint(QPointF(12, 9.7));
        break;
    case 32: // edit an item: a pencil
        p.setPen(QPen(QColor(0xc0, 0x80, 0x20), 2.4, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(9, 15), QPointF(15, 9));
        p.setPen(QPen(ink, 1.2));
        p.drawLine(QPointF(8, 16), QPointF(9.5, 14.5));
        break;
    case 50: // remove a list: a red cross
        p.setPen(QPen(red, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9.5, 9), QPointF(15, 14.5));
        p.drawLine(QPointF(15, 9), QPointF(9.5, 14.5));
        break;
    default:
        break;
    }
    return pm;
}

QIcon MakeMenuImage(int number) {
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
        return st->standardIcon(QStyle::SP_FileDialogDetailedView); // rename list
    case 51:
        return st->standardIcon(QStyle::SP_FileDialogInfoView); // list properties
    case 0:
        return st->standardIcon(QStyle::SP_ArrowUp); // move up
    case 1:
        return st->standardIcon(QStyle::SP_ArrowDown); // move down
    case 2:  // add files
    case 3:  // remove the selected items
    case 14: // the tags of an item
    case 23: // its range to convert
    case 24: // its information
    case 32: // edit it
    case 50: // remove a list
        return QIcon(DrawMenuImage(number));
    case 16:
        return st->standardIcon(QStyle::SP_BrowserReload); // convert, from the Edit menu
    case 38:
        return st->standardIcon(QStyle::SP_MediaPlay); // play in the external player
    case 27:
        return st->standardIcon(QStyle::SP_TrashIcon); // remove all
    case 4:
        return st->standardIcon(QStyle::SP_DirOpenIcon); // add from local, open a folder
    case 7:
        return AppIcon(QStringLiteral("REPLACE2")); // the converter; the general options
    case 8:
        return AppIcon(QStringLiteral("DOCUMENT_PULSE")); // notes; the events options
    case 10:
        return AppIcon(QStringLiteral("COLORS")); // the view options
    case 12:
        return st->standardIcon(QStyle::SP_DialogHelpButton); // help topics; the destination
    case 20:
        return AppIcon(QStringLiteral("MICROPHONE2")); // the audio recorder
    case 22:
        return st->standardIcon(QStyle::SP_MessageBoxInformation); // about
    case 74:
        return GridImage(1); // mark or unmark all
    case 80:
        return st->standardIcon(QStyle::SP_MediaSkipBackward); // move to first
    case 81:
        return st->standardIcon(QStyle::SP_MediaSkipForward); // move to last
    default:
        return {};
    }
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
    static QHash<int, QIcon> cache;
    auto it = cache.find(number);
    if (it == cache.end()) it = cache.insert(number, MakeMenuImage(number));
    return *it;
}

} // namespace rb::gui
