#pragma once
// The preview area picScreen: black, with the pictures of the preview player drawn into it,
// their shape kept. The player hands pictures over from its own thread; the screen keeps a
// copy and repaints on its own thread.
#include "media/play/PreviewOutputs.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <mutex>

namespace rb::gui {

class PreviewScreen : public QWidget, public media::PictureTarget {
    Q_OBJECT
public:
    explicit PreviewScreen(QWidget* parent = nullptr);
    QSize sizeHint() const override;

    void AreaSize(int* width, int* height) const override;
    void Show(const media::PreviewPicture& picture) override;
    void ShowBlack() override;

    // The picture shown now (a null image while black), and how many were drawn.
    QImage Picture() const;
    qint64 PicturesShown() const { return m_shown; }

signals:
    // A picture came (queued to the screen's thread, at most one waiting).
    void pictureShown();

protected:
    void paintEvent(QPaintEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;

private:
    void repaintSoon();

    mutable std::mutex m_lock;
    QImage m_picture;
    bool m_black = true;
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};
    std::atomic<bool> m_repaintWaiting{false};
    std::atomic<qint64> m_shown{0};
};

} // namespace rb::gui
