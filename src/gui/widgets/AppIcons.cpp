/*
 * Draws the program's icons with QPainter instead of loading image files. AppIcon lower-cases the
 * name and paints drawGlyph's picture for it at 16, 32 and 48 pixels into transparent pixmaps. It
 * bundles those pixmaps into one QIcon and caches that icon per lower-cased name for the rest of
 * the process. Any name drawGlyph has no branch for gets the generic document page.
 */
#include "AppIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace rb::gui {

namespace {

// Glyphs are laid out on a 16-unit grid scaled to the pixmap side `s`, so one drawing serves all
// three sizes. Names arrive already lower-cased, so they are compared with lower-case literals.
void drawGlyph(QPainter& p, const QString& name, int s) {
    const QColor ink(0x2b, 0x4a, 0x7a);
    const QColor accent(0xe0, 0x7a, 0x1f);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = s / 16.0;
    // The pen is at least one pixel wide: at 16 px u is 1 and the outline is 1 px, while at 48 px
    // u is 3 and the outline is 3 px.
    p.setPen(QPen(ink, qMax<qreal>(1.0, u)));
    if (name == "aaa") { // film frame with a play mark: the program itself
        p.setBrush(QColor(0x3d, 0x6d, 0xb5));
        p.drawRoundedRect(QRectF(u, 2 * u, 14 * u, 12 * u), 2 * u, 2 * u);
        p.setBrush(Qt::white);
        QPolygonF tri{{6 * u, 5 * u}, {6 * u, 11 * u}, {11 * u, 8 * u}};
        p.drawPolygon(tri);
    } else if (name == "gears") {
        p.setBrush(QColor(0x9a, 0xa5, 0xb1));
        p.drawEllipse(QRectF(2 * u, 2 * u, 12 * u, 12 * u));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6 * u, 6 * u, 4 * u, 4 * u));
    } else if (name == "replace2") { // two arrows: convert
        p.setPen(QPen(accent, 2 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3 * u, 5 * u), QPointF(13 * u, 5 * u));
        p.drawLine(QPointF(10 * u, 2 * u), QPointF(13 * u, 5 * u));
        p.setPen(QPen(ink, 2 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(13 * u, 11 * u), QPointF(3 * u, 11 * u));
        p.drawLine(QPointF(6 * u, 14 * u), QPointF(3 * u, 11 * u));
    } else if (name == "cd_music") {
        p.setBrush(QColor(0xd8, 0xdf, 0xe8));
        p.drawEllipse(QRectF(u, u, 14 * u, 14 * u));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6 * u, 6 * u, 4 * u, 4 * u));
    } else if (name == "colors") {
        p.setBrush(Qt::red);
        p.drawEllipse(QRectF(u, 2 * u, 8 * u, 8 * u));
        p.setBrush(Qt::green);
        p.drawEllipse(QRectF(7 * u, 2 * u, 8 * u, 8 * u));
        p.setBrush(Qt::blue);
        p.drawEllipse(QRectF(4 * u, 7 * u, 8 * u, 8 * u));
    } else if (name == "cut") {
        p.drawLine(QPointF(3 * u, 2 * u), QPointF(11 * u, 12 * u));
        p.drawLine(QPointF(13 * u, 2 * u), QPointF(5 * u, 12 * u));
        p.drawEllipse(QRectF(2 * u, 11 * u, 4 * u, 4 * u));
        p.drawEllipse(QRectF(10 * u, 11 * u, 4 * u, 4 * u));
    } else if (name == "microphone2") {
        p.setBrush(QColor(0x55, 0x55, 0x60));
        p.drawRoundedRect(QRectF(6 * u, u, 4 * u, 9 * u), 2 * u, 2 * u);
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree, so starting at 180° and sweeping 180° draws
        // the lower half of the circle.
        p.drawArc(QRectF(4 * u, 4 * u, 8 * u, 8 * u), 180 * 16, 180 * 16);
        p.drawLine(QPointF(8 * u, 12 * u), QPointF(8 * u, 15 * u));
    } else if (name == "camera") { // a camera body with its lens
        p.setBrush(QColor(0x55, 0x55, 0x60));
        p.drawRoundedRect(QRectF(u, 4 * u, 14 * u, 10 * u), 2 * u, 2 * u);
        p.drawRect(QRectF(5 * u, 2 * u, 6 * u, 2 * u));
        p.setBrush(QColor(0x3d, 0x6d, 0xb5));
        p.drawEllipse(QRectF(5 * u, 6 * u, 6 * u, 6 * u));
    } else { // documents: a page with a mark
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3 * u, u, 10 * u, 14 * u));
        p.setPen(QPen(accent, 1.5 * u));
        if (name == "document_pulse") {
            QPainterPath path;
            path.moveTo(4 * u, 9 * u);
            path.lineTo(7 * u, 9 * u);
            path.lineTo(8 * u, 5 * u);
            path.lineTo(9 * u, 12 * u);
            path.lineTo(10 * u, 9 * u);
            path.lineTo(12 * u, 9 * u);
            p.drawPath(path);
        } else {
            p.drawEllipse(QRectF(5 * u, 9 * u, 3 * u, 3 * u));
            p.drawLine(QPointF(8 * u, 10.5 * u), QPointF(8 * u, 4 * u));
        }
    }
}

} // namespace

QIcon AppIcon(const QString& name) {
    // The static cache lives for the whole process, so each name is drawn only once whatever case
    // it is asked in.
    static QHash<QString, QIcon> cache;
    const QString key = name.toLower();
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    QIcon icon;
    for (int s : {16, 32, 48}) {
        QPixmap pm(s, s);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        drawGlyph(p, key, s);
        // The painter must end before the pixmap is handed to the icon, because it is still
        // painting on it until then.
        p.end();
        icon.addPixmap(pm);
    }
    cache.insert(key, icon);
    return icon;
}

} // namespace rb::gui
