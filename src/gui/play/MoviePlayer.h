#pragma once
// The movie player control cMoviePlayer1 of the "Based on MS-DirectShow" mode: Qt Multimedia's
// QMediaPlayer drawing into a QVideoWidget, behind the operations the player panel uses. The
// video widget lies in a black area that takes the preview area's place.
#include <QObject>
#include <QRect>
#include <QString>

#include <atomic>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoWidget;
class QWidget;

namespace rb::gui {

class MoviePlayer : public QObject {
    Q_OBJECT
public:
    // The area becomes a child of `videoParent`, hidden until shown.
    explicit MoviePlayer(QWidget* videoParent);
    ~MoviePlayer() override;

    // The black area the movie is shown in, and the video widget inside it.
    QWidget* area() const { return m_area; }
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
    // The rectangle of the area the movie is fitted into; the whole area again once it is
    // resized.
    void SetVideoRect(int left, int top, int width, int height);
    // Width over height of the movie as shown, once the file's probe told it; 0 before.
    double DisplayShape() const { return m_shape; }

signals:
    // The length became known (or changed), in whole seconds.
    void lengthChanged(int seconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void probeShape();
    void placeVideo();

    QMediaPlayer* m_player;
    QAudioOutput* m_audio = nullptr;
    QWidget* m_area;
    QVideoWidget* m_video;
    QString m_file;
    QRect m_videoRect;
    double m_shape = 0;
    quint64 m_probeSerial = 0;
    std::shared_ptr<std::atomic<bool>> m_probeAbort;
};

} // namespace rb::gui
