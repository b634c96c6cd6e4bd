/*
 * A fixed 48 by 20 boxed frame painted in the colour of a stored 32-bit value (red in the low
 * byte), emitting clicked() when the left button is released over it.
 */
#include "ColorSwatch.h"

#include "WindowHelpers.h"

#include <QMouseEvent>

namespace rb::gui {

ColorSwatch::ColorSwatch(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setFixedSize(48, 20);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
    setValue(0);
}

void ColorSwatch::setValue(qint32 value) {
    m_value = value;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorFromValue(value));
    setPalette(pal);
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* ev) {
    if (ev->button() == Qt::LeftButton && rect().contains(ev->position().toPoint())) emit clicked();
}

} // namespace rb::gui
