/*
 * Builds the player panel: a stacked screen holding the PreviewScreen and, after movie mode first
 * plays, the MoviePlayer's area; then a seek slider, a toolbar of Play, Pause, Stop and External
 * Player, and position and total labels. g_Options.General.lVideoPlayerMode is read at each Play.
 * Value 1 uses the MoviePlayer, polled by Timer3 every 300 ms; any other value uses
 * media::PreviewPlayer, which draws into the PreviewScreen with sound through QtSoundOutput and is
 * polled by Timer1 every 500 ms. Starting one engine stops the other. m_settingSlider marks slider
 * changes made by the code, so only the user's changes seek. m_playSerial ties the file player's
 * events to the Play that started them.
 */
#include "PlayerPanel.h"

#include "MoviePlayer.h"
#include "PreviewScreen.h"
#include "QtSoundOutput.h"
#include "core/settings/AppOptions.h"
#include "core/text/TextHelpers.h"
#include "media/play/PreviewPlayer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QSlider>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <algorithm>

namespace rb::gui {

namespace {
// A click on the slider's track puts the handle where the click was, not a page further.
class JumpToClickStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Left and middle clicks on the track set the value straight to the clicked place.
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons) return Qt::LeftButton | Qt::MiddleButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

PlayerPanel::PlayerPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PlayerPanel"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);

    // The movie player, when used, takes the preview area's place and size. The stack keeps
    // the area's size whichever of the two shows.
    m_screenHolder = new QWidget(this);
    m_screenHolder->setObjectName(QStringLiteral("picScreenHolder"));
    m_screenStack = new QStackedLayout(m_screenHolder);
    m_screenStack->setContentsMargins(0, 0, 0, 0);
    m_picScreen = new PreviewScreen(m_screenHolder);
    m_screenStack->addWidget(m_picScreen);
    lay->addWidget(m_screenHolder, 1);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("Slider1"));
    m_slider->setRange(0, 0);
    auto* jump = new JumpToClickStyle;
    // Parenting the style to the slider deletes it with the slider, as setStyle does not take
    // ownership.
    jump->setParent(m_slider);
    m_slider->setStyle(jump);
    lay->addWidget(m_slider);

    auto* host = new QWidget(this);
    host->setObjectName(QStringLiteral("cToolbarHostPlayer"));
    // 500 twips at 15 twips a pixel gives a 33 pixel high toolbar row.
    host->setFixedHeight(500 / 15);
    auto* hostLay = new QHBoxLayout(host);
    hostLay->setContentsMargins(0, 0, 0, 0);
    m_tlbrPlayButtons = new QToolBar(QStringLiteral("tlbrPlayButtons"), host);
    m_tlbrPlayButtons->setObjectName(QStringLiteral("tlbrPlayButtons"));
    m_tlbrPlayButtons->setIconSize(QSize(24, 24));
    m_tlbrPlayButtons->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QStyle* st = QApplication::style();
    // Each action uses its key as text and tooltip, and as its object name without spaces, so
    // "External Player" becomes "tlbrPlayButtonsExternalPlayer". Its trigger passes the key on to
    // tlbrPlayButtons_ButtonClick.
    auto button = [&](const QString& key, QStyle::StandardPixmap icon) {
        QAction* a = m_tlbrPlayButtons->addAction(st->standardIcon(icon), key);
        a->setToolTip(key);
        a->setObjectName(QStringLiteral("tlbrPlayButtons") + QString(key).remove(QLatin1Char(' ')));
        connect(a, &QAction::triggered, this, [this, key] { tlbrPlayButtons_ButtonClick(key); });
    };
    button(QStringLiteral("Play"), QStyle::SP_MediaPlay);
    button(QStringLiteral("Pause"), QStyle::SP_MediaPause);
    button(QStringLiteral("Stop"), QStyle::SP_MediaStop);
    m_tlbrPlayButtons->addSeparator();
    button(QStringLiteral("External Player"), QStyle::SP_DesktopIcon);
    hostLay->addWidget(m_tlbrPlayButtons);
    hostLay->addStretch(1);
    auto timeLabel = [&](const QString& name, const QString& text) {
        auto* l = new QLabel(text, host);
        if (!name.isEmpty()) l->setObjectName(name);
        QFont f = l->font();
        f.setPointSizeF(6.75);
        l->setFont(f);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::gray);
        l->setPalette(pal);
        hostLay->addWidget(l);
        return l;
    };
    m_lblPos = timeLabel(QStringLiteral("lblPos"), QStringLiteral("0:00:00"));
    timeLabel(QString(), QStringLiteral("/"));
    m_lblTotal = timeLabel(QStringLiteral("lblTotal"), QStringLiteral("0:00:00"));
    lay->addWidget(host);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(500);
    connect(m_timer1, &QTimer::timeout, this, &PlayerPanel::Timer1_Timer);
    m_timer3 = new QTimer(this);
    m_timer3->setObjectName(QStringLiteral("Timer3"));
    m_timer3->setInterval(300);
    connect(m_timer3, &QTimer::timeout, this, &PlayerPanel::Timer3_Timer);

    // The slider seeks in both modes: at once for a click or a key, at the release for a drag.
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        // The label follows every value, including ones the code sets. A seek happens only for the
        // user's changes, and not in the middle of a drag; the release handler below covers the
        // drag's end.
        m_lblPos->setText(SecondsAsTimeString(v));
        if (!m_settingSlider && !m_slider->isSliderDown()) seekTo(v);
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { seekTo(m_slider->value()); });
}

PlayerPanel::~PlayerPanel() {
    // The player's threads draw into the screen: they end before it goes.
    m_filePlayer.reset();
}

void PlayerPanel::setPreferredHeight(int height) {
    // A negative height becomes 0, which means no preferred height and the default hint.
    m_preferredHeight = std::max(height, 0);
    updateGeometry();
}

QSize PlayerPanel::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    // Never below the minimum: a preferred height of 100 with a minimum hint of 150 gives 150.
    if (m_preferredHeight > 0) hint.setHeight(std::max(m_preferredHeight, minimumSizeHint().height()));
    return hint;
}

void PlayerPanel::setItemSource(std::function<QString()> currentSource, std::function<bool()> hasItems) {
    m_currentSource = std::move(currentSource);
    m_hasItems = std::move(hasItems);
}

bool PlayerPanel::movieMode() const {
    return g_Options.General.lVideoPlayerMode == 1;
}

MoviePlayer* PlayerPanel::movie() {
    // The MoviePlayer is made on first use and added to the stack. Its length signal sets the
    // slider maximum under the flag, since a smaller maximum pulls the value in without any seek
    // by the user.
    if (!m_movie) {
        m_movie = new MoviePlayer(m_screenHolder);
        m_screenStack->addWidget(m_movie->area());
        connect(m_movie, &MoviePlayer::lengthChanged, this, [this](int seconds) {
            m_settingSlider = true;
            m_slider->setMaximum(seconds);
            m_settingSlider = false;
            m_lblTotal->setText(SecondsAsTimeString(seconds));
        });
    }
    return m_movie;
}

void PlayerPanel::setSlider(int value) {
    // The player's own place, not the user's choice: no seek.
    m_settingSlider = true;
    m_slider->setValue(value);
    m_settingSlider = false;
}

void PlayerPanel::seekTo(int seconds) {
    // The movie is sought only while Timer3 runs, that is, between a movie start and stop.
    if (m_movie && m_timer3->isActive()) m_movie->Seek(seconds);
    if (m_filePlayer) m_filePlayer->Seek(seconds);
}

void PlayerPanel::tlbrPlayButtons_ButtonClick(const QString& key) {
    // Without the hasItems callback, or with no items, every button does nothing.
    if (!m_hasItems || !m_hasItems()) return;
    if (key == QLatin1String("Play"))
        PlayStart();
    else if (key == QLatin1String("Pause"))
        PlayPause();
    else if (key == QLatin1String("Stop"))
        PlayStop();
    else if (key == QLatin1String("External Player"))
        OpenInExternalPlayer(m_currentSource ? m_currentSource() : QString());
}

void PlayerPanel::OpenInExternalPlayer(const QString& path) {
    if (path.isEmpty()) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void PlayerPanel::PlayStart() {
    // A different source stops whatever plays before it is remembered. The same source may resume
    // or continue instead.
    const QString source = m_currentSource ? m_currentSource() : QString();
    if (source != m_fileToPlay) {
        PlayStop();
        m_fileToPlay = source;
    }
    if (movieMode()) {
        stopFilePlayer(); // the other mode's engine, should the options have changed meanwhile
        MoviePlayer* mp = movie();
        m_screenStack->setCurrentWidget(mp->area());
        const QString status = mp->StatusText();
        // "Playin" matches "Playing": a second Play while playing does nothing.
        if (status.startsWith(QLatin1String("Playin"))) return;
        if (status.startsWith(QLatin1String("Paused"))) {
            mp->Resume();
            return;
        }
        // Reached when stopped. The file is opened anew, and the video is then fitted to the whole
        // holder.
        OpenMediaFile(m_fileToPlay);
        mp->Play();
        m_timer3->start();
        mp->SetVideoRect(0, 0, m_screenHolder->width(), m_screenHolder->height());
        return;
    }
    stopMoviePlayer();
    m_screenStack->setCurrentWidget(m_picScreen);
    if (!m_filePlayer) {
        // The sound output is made once and kept; the file player is rebuilt after each stop.
        if (!m_sound) m_sound = std::make_unique<QtSoundOutput>();
        m_filePlayer = std::make_unique<media::PreviewPlayer>(m_picScreen, m_sound.get());
    }
    const int state = m_filePlayer->GetState();
    // A paused file resumes, and one already playing is left alone.
    if (state == media::PreviewPlayer::Paused) {
        m_filePlayer->TogglePause();
        return;
    }
    if (state == media::PreviewPlayer::Playing) return;
    // A file that cannot be opened leaves the preview black, without a word. The player's
    // events come to this thread; one of a file played before is dropped.
    const quint64 serial = ++m_playSerial;
    media::PreviewEvents events;
    events.gone = [this, serial] {
        // Stopping here bumps m_playSerial, so later events of this run do nothing.
        if (serial == m_playSerial) PlayStop(); // the file went from the disk
    };
    // Called on the player's reader until its run is stopped, which the panel does before it
    // goes: posted to the panel, whose own events Qt drops should it go first.
    auto deliver = [this](job::RunId, job::Event event) {
        // Empty events are skipped rather than posted.
        if (event) QMetaObject::invokeMethod(this, std::move(event), Qt::QueuedConnection);
    };
    m_filePlayer->Play(QFile::encodeName(m_fileToPlay).toStdString(), {}, std::move(events),
                       std::move(deliver));
    m_timer1->start();
}

void PlayerPanel::PlayPause() {
    if (movieMode()) {
        if (!m_movie) return;
        if (m_movie->StatusText().startsWith(QLatin1String("Paused")))
            m_movie->Resume();
        else
            m_movie->Pause();
        return;
    }
    if (m_filePlayer && m_filePlayer->GetState() == media::PreviewPlayer::Playing)
        m_filePlayer->TogglePause();
}

void PlayerPanel::stopFilePlayer() {
    if (!m_filePlayer) return;
    // The bump makes pending events of the stopped file miss the serial check and do nothing.
    ++m_playSerial;
    m_timer1->stop();
    m_filePlayer.reset(); // stops, closes the file and frees everything of it
    m_picScreen->ShowBlack();
    setSlider(0);
}

void PlayerPanel::stopMoviePlayer() {
    // Timer3 runs only after a movie start, so an unused or already stopped movie is left
    // untouched.
    if (!m_movie || !m_timer3->isActive()) return;
    // The movie goes back to the start before stopping, so a later Play begins at 0.
    m_movie->Seek(0);
    m_movie->Stop();
    m_timer3->stop();
    setSlider(0);
    m_lblPos->setText(SecondsAsTimeString(0));
}

void PlayerPanel::PlayStop() {
    // Whichever engine plays stops, should the mode have changed meanwhile.
    stopMoviePlayer();
    stopFilePlayer();
}

void PlayerPanel::OpenMediaFile(const QString& sMediaFile) {
    MoviePlayer* mp = movie();
    mp->Close();
    mp->SetFileName(sMediaFile);
    mp->Open();
    m_settingSlider = true;
    // Right after Open the length may still be 0. The lengthChanged handler sets the real maximum
    // once it is known.
    m_slider->setMaximum(mp->Length());
    m_settingSlider = false;
    m_lblTotal->setText(SecondsAsTimeString(mp->Length()));
}

void PlayerPanel::Timer1_Timer() {
    if (!m_filePlayer || m_filePlayer->GetState() != media::PreviewPlayer::Playing) return;
    const int position = m_filePlayer->PositionSeconds();
    const int length = m_filePlayer->LengthSeconds();
    m_lblPos->setText(SecondsAsTimeString(position));
    // The maximum is touched only when the reported length differs, for example on the first tick.
    if (m_slider->maximum() != length) {
        // A shorter maximum pulls the value in: that is no seek of the user's.
        m_settingSlider = true;
        m_slider->setMaximum(length);
        m_settingSlider = false;
        m_lblTotal->setText(SecondsAsTimeString(length));
    }
    // The handle is not moved under the user's drag.
    if (!m_slider->isSliderDown()) setSlider(position);
}

void PlayerPanel::Timer3_Timer() {
    // Without a movie or while dragging, the slider and label are left as they are.
    if (!m_movie || m_slider->isSliderDown()) return;
    setSlider(m_movie->Position());
    m_lblPos->setText(SecondsAsTimeString(m_movie->Position()));
}

} // namespace rb::gui
