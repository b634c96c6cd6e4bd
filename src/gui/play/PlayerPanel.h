#pragma once
// The preview player of the main window: the preview area picScreen (with the movie player
// cMoviePlayer1 in its place and at its size in the "Based on MS-DirectShow" mode), the position slider
// Slider1, the play toolbar tlbrPlayButtons and the position and length labels. It plays the
// item the main window names, with the engine the options choose: the preview player of the
// media layer ("Based on FFMPEG", the default) or Qt Multimedia's movie player.
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QSlider;
class QStackedLayout;
class QTimer;
class QToolBar;

namespace rb::media {
class PreviewPlayer;
}

namespace rb::gui {

class MoviePlayer;
class PreviewScreen;
class QtSoundOutput;

class PlayerPanel : public QWidget {
    Q_OBJECT
public:
    explicit PlayerPanel(QWidget* parent = nullptr);
    ~PlayerPanel() override; // stops playing first

    // The height the panel asks for when first laid out (the one the user gave it last time),
    // never under its least; 0 for its natural one.
    void setPreferredHeight(int height);
    QSize sizeHint() const override;

    // The full path of the item to play (the current row's), and whether there are items.
    void setItemSource(std::function<QString()> currentSource, std::function<bool()> hasItems);

    // The three player actions on the current item.
    void PlayStart();
    void PlayPause();
    void PlayStop();
    // Loads a file into the movie player and sets the slider and the length label.
    void OpenMediaFile(const QString& sMediaFile);
    // The play toolbar's buttons, by key: "Play", "Pause", "Stop", "External Player".
    void tlbrPlayButtons_ButtonClick(const QString& key);
    // Hands a file to the desktop's default application for it; never through a shell.
    static void OpenInExternalPlayer(const QString& path);

    // The file loaded in the player; empty when none.
    const QString& g_sVideoFileToPlay() const { return m_fileToPlay; }
    // A file player object exists (from the start of playing until the stop).
    bool g_bplaydllloaded() const { return m_filePlayer != nullptr; }
    media::PreviewPlayer* filePlayer() const { return m_filePlayer.get(); }
    MoviePlayer* moviePlayer() const { return m_movie; }
    PreviewScreen* screen() const { return m_picScreen; }
    QSlider* slider() const { return m_slider; }
    QLabel* positionLabel() const { return m_lblPos; }
    QLabel* lengthLabel() const { return m_lblTotal; }

    // The timers' work, callable on their own: Timer1 follows the file player (every
    // 500 ms), Timer3 the movie player (every 300 ms).
    void Timer1_Timer();
    void Timer3_Timer();

private:
    bool movieMode() const;
    MoviePlayer* movie();
    void setSlider(int value);
    void seekTo(int seconds);
    void stopFilePlayer();
    void stopMoviePlayer();

    std::function<QString()> m_currentSource;
    std::function<bool()> m_hasItems;
    QString m_fileToPlay;
    QWidget* m_screenHolder = nullptr;
    QStackedLayout* m_screenStack = nullptr;
    PreviewScreen* m_picScreen = nullptr;
    MoviePlayer* m_movie = nullptr;
    QSlider* m_slider = nullptr;
    QToolBar* m_tlbrPlayButtons = nullptr;
    QLabel* m_lblPos = nullptr;
    QLabel* m_lblTotal = nullptr;
    QTimer* m_timer1 = nullptr;
    QTimer* m_timer3 = nullptr;
    bool m_settingSlider = false;
    int m_preferredHeight = 0;
    quint64 m_playSerial = 0; // one more at every start and stop of the file player
    std::unique_ptr<QtSoundOutput> m_sound;
    std::unique_ptr<media::PreviewPlayer> m_filePlayer;
};

} // namespace rb::gui
