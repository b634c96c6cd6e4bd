#include "MoviePlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoWidget>

namespace rb::gui {

MoviePlayer::MoviePlayer(QWidget* videoParent)
    : QObject(videoParent), m_player(new QMediaPlayer(this)), m_video(new QVideoWidget(videoParent)) {
    m_video->setObjectName(QStringLiteral("cMoviePlayer1"));
    m_video->hide();
    // It takes the size of the preview area, whatever the movie's own size, and shows the movie
    // with its shape (and turned upright, which the media framework does from the file).
    m_video->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_video->setAspectRatioMode(Qt::KeepAspectRatio);
    m_player->setVideoOutput(m_video);
    // Without a sound device the movie plays silently rather than not at all.
    if (!QMediaDevices::defaultAudioOutput().isNull()) {
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { emit lengthChanged(int(ms / 1000)); });
}

MoviePlayer::~MoviePlayer() {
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
    m_player->setPosition(qint64(seconds) * 1000);
}

int MoviePlayer::Position() const {
    return int(m_player->position() / 1000);
}

QString MoviePlayer::StatusText() const {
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
    m_video->setGeometry(left, top, width, height);
}

} // namespace rb::gui
