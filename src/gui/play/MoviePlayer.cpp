/*
 * Wraps a QMediaPlayer that draws into a QVideoWidget, which sits inside a black area widget;
 * sound goes to an audio output only when a default device exists. SetFileName and then Open load
 * the file and start a probe on a worker thread for the display shape, width over height.
 * placeVideo sizes the video widget within either the rectangle given to SetVideoRect or the whole
 * area, fitted to that shape once it is known. A serial number and a shared abort flag tie each
 * probe to the Open that started it, so an older probe is told to stop and its result is dropped.
 * Times go out in whole seconds.
 */
#include "MoviePlayer.h"

#include "media/probe/MediaProbe.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QEvent>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QThread>
#include <QUrl>
#include <QVideoWidget>

#include <cmath>

namespace rb::gui {

MoviePlayer::MoviePlayer(QWidget* videoParent)
    : QObject(videoParent), m_player(new QMediaPlayer(this)), m_area(new QWidget(videoParent)),
      m_video(new QVideoWidget(m_area)) {
    m_area->setObjectName(QStringLiteral("cMoviePlayer1Area"));
    m_area->setAutoFillBackground(true);
    QPalette pal = m_area->palette();
    pal.setColor(QPalette::Window, Qt::black);
    m_area->setPalette(pal);
    // It takes the size of the preview area, whatever the movie's own size.
    m_area->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_area->hide();
    m_area->installEventFilter(this);
    m_video->setObjectName(QStringLiteral("cMoviePlayer1"));
    m_video->setAspectRatioMode(Qt::KeepAspectRatio);
    m_player->setVideoOutput(m_video);
    // Without a sound device the movie plays silently rather than not at all.
    if (!QMediaDevices::defaultAudioOutput().isNull()) {
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    // Milliseconds are truncated, so 90,999 ms reports 90 seconds.
    connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { emit lengthChanged(int(ms / 1000)); });
}

MoviePlayer::~MoviePlayer() {
    // Stops a running probe. Its finished handler is connected with this object as context, so Qt
    // drops that connection once this object is gone.
    if (m_probeAbort) *m_probeAbort = true;
    m_player->stop();
}

void MoviePlayer::Close() {
    m_player->stop();
    m_player->setSource(QUrl());
}

void MoviePlayer::SetFileName(const QString& file) {
    m_file = file;
}

void MoviePlayer::Open() {
    m_player->setSource(m_file.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_file));
    probeShape();
}

void MoviePlayer::probeShape() {
    // The media framework turns the movie upright but shows every pixel square: the shape
    // comes from the file, probed on a worker, as a file on a slow drive may take a while.
    if (m_probeAbort) *m_probeAbort = true;
    // The old file's shape is cleared and the widget placed at once, so the new file shows
    // aspect-kept until its own probe answers.
    m_shape = 0;
    placeVideo();
    if (m_file.isEmpty()) return;
    // Each probe gets the next serial, which its finished handler compares with the current one.
    const quint64 serial = ++m_probeSerial;
    auto abort = std::make_shared<std::atomic<bool>>(false);
    auto shape = std::make_shared<double>(0);
    m_probeAbort = abort;
    const std::string path = QFile::encodeName(m_file).toStdString();
    QThread* worker = QThread::create([path, abort, shape] {
        const media::ProbeResult r = media::ProbeMedia(path, abort.get());
        // The shape stays 0 when the probe fails or finds no video, and placeVideo then keeps the
        // widget's own aspect ratio.
        if (r.ok && r.hasVideo) *shape = r.displayShape;
    });
    connect(worker, &QThread::finished, this, [this, serial, shape] {
        if (serial != m_probeSerial) return; // a file opened since
        m_shape = *shape;
        placeVideo();
    });
    // Each worker thread deletes itself after it finishes.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void MoviePlayer::placeVideo() {
    // An invalid rectangle means none was set, or a resize cleared it, so the whole area is used.
    QRect r = m_videoRect.isValid() ? m_videoRect : m_area->rect();
    if (m_shape > 0 && std::isfinite(m_shape) && !r.isEmpty()) {
        // Fitted to the shape the file asks for, centred; the widget then fills its rectangle.
        QSize fit(r.width(), int(std::lround(r.width() / m_shape)));
        if (fit.height() > r.height()) fit = QSize(int(std::lround(r.height() * m_shape)), r.height());
        // Extreme shapes could round a side to 0; the size is kept at least 1 by 1.
        fit = fit.expandedTo(QSize(1, 1));
        r = QRect(r.x() + (r.width() - fit.width()) / 2, r.y() + (r.height() - fit.height()) / 2, fit.width(),
                  fit.height());
        // The rectangle already has the file's shape, so the widget stretches the picture to fill
        // it, which shows non-square pixels correctly.
        m_video->setAspectRatioMode(Qt::IgnoreAspectRatio);
    } else {
        m_video->setAspectRatioMode(Qt::KeepAspectRatio);
    }
    m_video->setGeometry(r);
}

bool MoviePlayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_area && event->type() == QEvent::Resize) {
        // A resize drops the rectangle given to SetVideoRect, and the video is fitted to the whole
        // area again.
        m_videoRect = QRect();
        placeVideo();
    }
    return QObject::eventFilter(watched, event);
}

int MoviePlayer::Length() const {
    return int(m_player->duration() / 1000);
}

void MoviePlayer::Play() {
    m_player->play();
}

void MoviePlayer::Pause() {
    m_player->pause();
}

void MoviePlayer::Resume() {
    m_player->play();
}

void MoviePlayer::Stop() {
    m_player->stop();
}

void MoviePlayer::Seek(int seconds) {
    // Widening to 64 bits before multiplying keeps large second counts from overflowing int.
    m_player->setPosition(qint64(seconds) * 1000);
}

int MoviePlayer::Position() const {
    return int(m_player->position() / 1000);
}

QString MoviePlayer::StatusText() const {
    // Every state other than playing or paused reads as "Stopped".
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        return QStringLiteral("Playing");
    case QMediaPlayer::PausedState:
        return QStringLiteral("Paused");
    default:
        return QStringLiteral("Stopped");
    }
}

void MoviePlayer::SetVideoRect(int left, int top, int width, int height) {
    m_videoRect = QRect(left, top, width, height);
    placeVideo();
}

} // namespace rb::gui
