/*
 * A QLabel made to look like a link (underlined, hand cursor, text in the WindowText colour) that
 * emits clicked() on a left-button release inside it.
 */
#include "LinkLabel.h"

#include <QMouseEvent>

namespace rb::gui {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setLinkColor(QColor(Qt::blue));
}

void LinkLabel::setLinkColor(const QColor& c) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    setPalette(pal);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* ev) {
    if (ev->button() == Qt::LeftButton && rect().contains(ev->position().toPoint())) emit clicked();
}

} // namespace rb::gui
