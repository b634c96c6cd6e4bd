#include "TitleStrip.h"

#include "WindowHelpers.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"

#include <QLabel>
#include <QPainter>

namespace rb::gui {

void TitleStrip::applyLook(QLabel* title) {
    m_colour = ColorFromValue(g_Options.View.lAppColor);
    QColor text = ColorFromValue(g_Options.View.lTextColor);
    if (text == m_colour) text = m_colour.lightness() < 128 ? Qt::white : Qt::black;
    if (title) {
        QPalette pal = title->palette();
        pal.setColor(QPalette::WindowText, text);
        title->setPalette(pal);
    }
    if (!LookPictures[2].isEmpty()) m_picture = QPixmap(DataDir() + QStringLiteral("View/") + LookPictures[2]);
    update();
}

void TitleStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_colour);
    if (!m_picture.isNull()) p.drawPixmap(rect(), m_picture);
}

void SetBackColour(QWidget* w, const QColor& c, bool buttonsToo) {
    if (!w || !c.isValid()) return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    if (buttonsToo) pal.setColor(QPalette::Button, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace rb::gui
