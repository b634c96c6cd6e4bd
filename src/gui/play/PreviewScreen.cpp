#include "PreviewScreen.h"

#include <QPainter>

#include <cstring>

namespace rb::gui {

PreviewScreen::PreviewScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("picScreen"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // 3495 by 2415 twips, or what the user gives it by the bar under the player: down to
    // half that in a low window, to leave the information grid its rows.
    setMinimumSize(117, 81);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_width = width();
    m_height = height();
}

QSize PreviewScreen::sizeHint() const {
    return QSize(233, 161);
}

void PreviewScreen::AreaSize(int* width, int* height) const {
    *width = m_width;
    *height = m_height;
}

void PreviewScreen::Show(const media::PreviewPicture& p) {
    {
        std::lock_guard lk(m_lock);
        if (m_picture.width() != p.width || m_picture.height() != p.height)
            m_picture = QImage(p.width, p.height, QImage::Format_RGB32);
        if (!m_picture.isNull())
            for (int y = 0; y < p.height; ++y)
                std::memcpy(m_picture.scanLine(y), p.pixels + size_t(y) * p.stride, size_t(p.width) * 4);
        m_black = false;
    }
    ++m_shown;
    repaintSoon();
}

void PreviewScreen::ShowBlack() {
    {
        std::lock_guard lk(m_lock);
        m_black = true;
    }
    repaintSoon();
}

QImage PreviewScreen::Picture() const {
    std::lock_guard lk(m_lock);
    return m_black ? QImage() : m_picture.copy();
}

void PreviewScreen::repaintSoon() {
    // One repaint waits at a time, however fast the pictures come.
    if (m_repaintWaiting.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_repaintWaiting = false;
            update();
            emit pictureShown();
        },
        Qt::QueuedConnection);
}

void PreviewScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    std::lock_guard lk(m_lock);
    if (m_black || m_picture.isNull()) return;
    // Made for this size; after a resize it is fitted until the next one comes.
    QSize fit = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    if (m_picture.width() <= width() && m_picture.height() <= height() &&
        (m_picture.width() == width() || m_picture.height() == height()))
        fit = m_picture.size();
    const QRect target(QPoint((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_picture);
}

void PreviewScreen::resizeEvent(QResizeEvent* ev) {
    QWidget::resizeEvent(ev);
    m_width = width();
    m_height = height();
}

} // namespace rb::gui
