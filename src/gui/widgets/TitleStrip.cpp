/*
 * Paints a window's title strip: its colour, with an optional look picture over it. It also picks
 * a title text colour that keeps a contrast ratio of at least 3 against the strip.
 */
#include "TitleStrip.h"

#include "WindowHelpers.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"

#include <QLabel>
#include <QPainter>

#include <cmath>

namespace rb::gui {

namespace {
// Relative luminance and contrast ratio as the accessibility guidelines define them.
double luminance(const QColor& c) {
    // Each sRGB channel is made linear before it is weighted.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}
// Below this the bold title text is hard to make out (the guidelines' floor for large text).
constexpr double kMinContrast = 3.0;
} // namespace

QColor ReadableTitleColour(const QColor& text, const QColor& strip) {
    // With text and strip both black the ratio is (0+0.05)/(0+0.05) = 1, below 3, so a replacement
    // is chosen. White against black gives 1.05/0.05 = 21, so white wins.
    if (contrast(text, strip) >= kMinContrast) return text;
    const QColor black(Qt::black), white(Qt::white);
    return contrast(white, strip) >= contrast(black, strip) ? white : black;
}

void TitleStrip::applyLook(QLabel* title) {
    if (title) m_title = title;
    // Without a picture name, any previously loaded picture is kept.
    if (!LookPictures[2].isEmpty())
        m_picture = QPixmap(DataDir() + QStringLiteral("View/") + LookPictures[2]);
    setColours(ColorFromValue(g_Options.View.lAppColor), ColorFromValue(g_Options.View.lTextColor));
}

void TitleStrip::setColours(const QColor& strip, const QColor& text) {
    m_colour = strip;
    if (m_title) {
        QPalette pal = m_title->palette();
        pal.setColor(QPalette::WindowText, ReadableTitleColour(text, strip));
        m_title->setPalette(pal);
    }
    update();
}

void TitleStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), m_colour);
    // The colour is filled first, then the picture is stretched over the whole strip.
    if (!m_picture.isNull()) p.drawPixmap(rect(), m_picture);
}

void SetBackColour(QWidget* w, const QColor& c, bool buttonsToo) {
    if (!w || !c.isValid()) return;
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    if (buttonsToo) pal.setColor(QPalette::Button, c);
    w->setPalette(pal);
    // Without automatic fill, the Window colour would not be painted behind the widget.
    w->setAutoFillBackground(true);
}

} // namespace rb::gui
