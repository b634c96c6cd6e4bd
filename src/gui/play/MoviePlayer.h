#pragma once
// The movie player control cMoviePlayer1 of the "Based on MS-DirectShow" mode: Qt Multimedia's
// QMediaPlayer drawing into a QVideoWidget that takes the preview area's place, behind the operations
// the player panel uses.
#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;
class QWidget;

namespace rb::gui {

class MoviePlayer : public QObject {
    Q_OBJECT
public:
    // The video widget becomes a child of `videoParent`, hidden until shown.
    explicit MoviePlayer(QWidget* videoParent);
    ~MoviePlayer() override;

    QVideoWidget* widget() const { return m_video; }
    void Close();
    void SetFileName(const QString& file);
    // Opens the file set, in the video widget.
    void Open();
    int Length() const; // whole seconds; 0 until the file is loaded
    void Play();
    void Pause();
    void Resume();
    void Stop();
    void Seek(int seconds);
    int Position() const;
    // "Playing", "Paused" or "Stopped".
    QString StatusText() const;
    void SetVideoRect(int left, int top, int width, int height);

signals:
    // The length became known (or changed), in whole seconds.
    void lengthChanged(int seconds);

private:
    QMediaPlayer* m_player;
    QAudioOutput* m_audio = nullptr;
    QVideoWidget* m_video;
    QString m_file;
};

} // namespace rb::gui
