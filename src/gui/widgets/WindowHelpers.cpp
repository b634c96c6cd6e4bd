/*
 * Window helpers shared by the program's windows. They cover colour conversion to and from 32-bit
 * values, window icons, the on-top flag, combo height, gradient fills and centring.
 * CentreNextDialog installs a one-shot, application-wide filter that centres the next top-level
 * window to be shown.
 */
#include "WindowHelpers.h"

#include "AppIcons.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace rb::gui {

namespace {
bool g_onTop = false;

// Watches the Show event of every object. The first window shown that is not the owner is centred
// on the owner's frame, or on its screen's free area. The filter then removes and deletes itself,
// and it always lets the event through.
class CentreOnce : public QObject {
public:
    CentreOnce(QWidget* owner, bool onOwner) : m_owner(owner), m_onOwner(onOwner) {}

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::Show) {
            auto* w = qobject_cast<QWidget*>(obj);
            if (w && w->isWindow() && w != m_owner) {
                QRect area;
                if (m_onOwner && m_owner) area = m_owner->frameGeometry();
                else if (QScreen* s = w->screen()) area = s->availableGeometry();
                if (area.isValid()) {
                    const QSize sz = w->frameGeometry().size();
                    w->move(area.left() + (area.width() - sz.width()) / 2, area.top() + (area.height() - sz.height()) / 2);
                }
                qApp->removeEventFilter(this);
                deleteLater();
            }
        }
        return false;
    }

private:
    QPointer<QWidget> m_owner;
    bool m_onOwner;
};
} // namespace

QColor ColorFromValue(qint64 value) {
    // Only the low 32 bits count: 0x123456 gives red 0x56, green 0x34 and blue 0x12.
    const auto v = static_cast<quint32>(value);
    return QColor(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
}

qint32 ValueFromColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

void SetFormIcon(QWidget* window, const QString& iconName, bool alsoSetOwner) {
    if (!window) return;
    const QIcon icon = AppIcon(iconName);
    if (alsoSetOwner) {
        QWidget* top = window->window();
        while (top->parentWidget()) top = top->parentWidget()->window();
        if (top != window) top->setWindowIcon(icon);
    }
    window->setWindowIcon(icon);
}

void SetOnTop(QWidget* window, bool onTop) {
    // Recorded before the null check, so IsOnTop reports the last request even when there is no
    // window.
    g_onTop = onTop;
    if (!window) return;
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing window flags hides a shown window, so it is shown again.
    if (visible) window->show();
}

bool IsOnTop() { return g_onTop; }

void SetComboDropHeight(QComboBox* combo, int visibleRows) {
    if (combo) combo->setMaxVisibleItems(visibleRows);
}

void GradientFillRect(QPainter& painter, const QRect& rect, const QColor& from, const QColor& to) {
    if (!painter.isActive()) return;
    QLinearGradient g(rect.topLeft(), rect.topRight());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    painter.fillRect(rect, g);
}

void CentreOn(QWidget* window, QWidget* owner) {
    if (!window || !owner) return;
    const QRect area = owner->window()->frameGeometry();
    QRect r(QPoint(0, 0), window->frameGeometry().size());
    r.moveCenter(area.center());
    if (QScreen* s = owner->screen()) {
        const QRect avail = s->availableGeometry();
        // Clamps the centred rectangle into the screen's free area, and qMax pins a window larger
        // than that area to the left or top edge. With a free area of 0..1919 and a 400-wide
        // window, the left edge stays within 0..1519.
        r.moveLeft(qBound(avail.left(), r.left(), qMax(avail.left(), avail.right() - r.width())));
        r.moveTop(qBound(avail.top(), r.top(), qMax(avail.top(), avail.bottom() - r.height())));
    }
    window->move(r.topLeft());
}

void CentreNextDialog(QWidget* owner, bool centreOnOwner) {
    qApp->installEventFilter(new CentreOnce(owner, centreOnOwner));
}

} // namespace rb::gui
