/*
 * Runs the audio recorder window. The constructor gives a cWave a Qt player, builds the widgets
 * and then fills them in LoadWindow. Each button handler calls one cWave operation and reports the
 * outcome through AddToLog, which writes both the visible log and the CR LF text kept in m_log.
 * Three timers keep the window current: tmSlider shows the playing position, m_recordClock shows
 * the recorded time, and m_devicePoll refills the device list when the inputs change. cWave's
 * MeterLevel, DonePlay and DoneRecord signals drive the meter and the end-of-record log lines.
 * closeEvent stops playback, recording and all three timers.
 */
#include "g_frmMicRecorder.h"

#include "WavePlayerQt.h"
#include "core/files/FileHelpers.h"
#include "core/settings/AppOptions.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "gui/app/frmHelp.h"
#include "gui/widgets/AppIcons.h"
#include "gui/widgets/CommDialog.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace rb::gui {

namespace {

QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// With auto-raise off, the button frame is drawn at all times, not only under the mouse.
QToolButton* mediaButton(const QString& name, const QString& tip, const QIcon& icon, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(false);
    return b;
}

QPushButton* textButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// Draws a filled red circle of 14 px, 3 px in from each edge of a transparent 20 × 20 pixmap.
QIcon recordIcon() {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 30, 30));
    p.setPen(QColor(120, 0, 0));
    p.drawEllipse(QRectF(3, 3, 14, 14));
    return QIcon(pm);
}

// Turns a stored numeric colour into the "#rrggbb" name QColor gives, so it can go into a style
// sheet.
QString colourName(qint64 value) {
    return ColorFromValue(value).name();
}

} // namespace

// Qt::Window makes this a top-level window even with a parent, and WA_DeleteOnClose deletes it
// once it closes. The player is set before buildWindow because buildWindow connects to m_wave's
// signals and polls its devices. LoadWindow runs last because it fills widgets that buildWindow
// creates.
g_frmMicRecorder::g_frmMicRecorder(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("g_frmMicRecorder"));
    setWindowTitle(QStringLiteral("Audio Recorder"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetFormIcon(this, QStringLiteral("MICROPHONE2"));
    m_wave = new cWave(this);
    m_wave->setObjectName(QStringLiteral("cWave1"));
    m_wave->SetPlayer(std::make_unique<WavePlayerQt>());
    buildWindow();
    LoadWindow();
}

// m_wave and every widget have this window as parent, so Qt deletes them with it.
g_frmMicRecorder::~g_frmMicRecorder() = default;

void g_frmMicRecorder::buildWindow() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 10);
    root->setSpacing(8);

    m_picTitle = new TitleStrip(this);
    m_picTitle->setObjectName(QStringLiteral("picTitle"));
    m_picTitle->setFixedHeight(46);
    auto* stripLay = new QHBoxLayout(m_picTitle);
    stripLay->setContentsMargins(10, 2, 10, 2);
    auto* icon = new QLabel(m_picTitle);
    icon->setPixmap(AppIcon(QStringLiteral("MICROPHONE2")).pixmap(28, 28));
    stripLay->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_lblTitle = boldLabel(QStringLiteral("AudioRecorder"), m_picTitle);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = m_lblTitle->font();
    // The title is 1.2 times the label's inherited point size.
    tf.setPointSizeF(tf.pointSizeF() * 1.2);
    m_lblTitle->setFont(tf);
    auto* sub = new QLabel(QStringLiteral("Record audio from any audio device to a standard PCM wav files."),
                           m_picTitle);
    sub->setObjectName(QStringLiteral("lblDescription"));
    titles->addWidget(m_lblTitle);
    titles->addWidget(sub);
    stripLay->addLayout(titles, 1);
    root->addWidget(m_picTitle);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->setSpacing(6);
    root->addLayout(body, 1);

    // Recorder.
    body->addWidget(boldLabel(QStringLiteral("Recorder:"), this));
    auto* rec = new QGridLayout;
    rec->setHorizontalSpacing(6);
    rec->addWidget(new QLabel(QStringLiteral("Devices:"), this), 0, 0);
    cboDevices = new QComboBox(this);
    cboDevices->setObjectName(QStringLiteral("cboDevices"));
    cboDevices->setToolTip(QStringLiteral("Devices:"));
    // The device list spans columns 1 to 5, the full width beside its caption.
    rec->addWidget(cboDevices, 0, 1, 1, 5);
    lblNoDevice =
        new QLabel(QStringLiteral("No sound input device was found. Connect a microphone, or check in "
                                  "the sound settings that an input is on; the list takes it as "
                                  "soon as it appears."),
                   this);
    lblNoDevice->setObjectName(QStringLiteral("lblNoDevice"));
    lblNoDevice->setWordWrap(true);
    // The warning text is red, and it stays hidden until FillDevices finds no input.
    QPalette warn = lblNoDevice->palette();
    warn.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
    lblNoDevice->setPalette(warn);
    lblNoDevice->setVisible(false);
    rec->addWidget(lblNoDevice, 1, 1, 1, 5);
    rec->addWidget(new QLabel(QStringLiteral("Destination Wave File:"), this), 2, 0);
    txtAudioFile = new QLineEdit(this);
    txtAudioFile->setObjectName(QStringLiteral("txtAudioFile"));
    // The path field spans columns 1 to 4, which leaves column 5 for the "..." button.
    rec->addWidget(txtAudioFile, 2, 1, 1, 4);
    auto* cmdPath = textButton(QStringLiteral("cmdPath"), QStringLiteral("..."), this);
    cmdPath->setMaximumWidth(36);
    rec->addWidget(cmdPath, 2, 5);
    rec->addWidget(new QLabel(QStringLiteral("Bits per sample:"), this), 3, 0);
    cboBitPerSample = new QComboBox(this);
    cboBitPerSample->setObjectName(QStringLiteral("cboBitPerSample"));
    rec->addWidget(cboBitPerSample, 3, 1);
    rec->addWidget(new QLabel(QStringLiteral("Samples per second:"), this), 3, 2);
    cboSamplesPerSec = new QComboBox(this);
    cboSamplesPerSec->setObjectName(QStringLiteral("cboSamplesPerSec"));
    rec->addWidget(cboSamplesPerSec, 3, 3);
    rec->addWidget(new QLabel(QStringLiteral("Channels:"), this), 3, 4);
    cboChannels = new QComboBox(this);
    cboChannels->setObjectName(QStringLiteral("cboChannels"));
    rec->addWidget(cboChannels, 3, 5);
    // Only the columns of the bits and rate lists stretch, so they take any extra width.
    rec->setColumnStretch(1, 1);
    rec->setColumnStretch(3, 1);
    body->addLayout(rec);

    auto* recButtons = new QHBoxLayout;
    auto* cmdRecord = mediaButton(QStringLiteral("cmdRecord"), QStringLiteral("Record"), recordIcon(), this);
    auto* cmdStopRec = mediaButton(QStringLiteral("cmdStopRec"), QStringLiteral("Stop"),
                                   style()->standardIcon(QStyle::SP_MediaStop), this);
    auto* cmdPauseIn = textButton(QStringLiteral("cmdPauseIn"), QStringLiteral("Pause Record"), this);
    auto* cmdUnPauseIn = textButton(QStringLiteral("cmdUnPauseIn"), QStringLiteral("Unpause Record"), this);
    recButtons->addWidget(cmdRecord);
    recButtons->addWidget(cmdStopRec);
    recButtons->addWidget(cmdPauseIn);
    recButtons->addWidget(cmdUnPauseIn);
    m_lblRecordTime = new QLabel(QStringLiteral("0:00:00"), this);
    m_lblRecordTime->setObjectName(QStringLiteral("lblRecordTime"));
    m_lblRecordTime->setToolTip(QStringLiteral("Recorded"));
    recButtons->addWidget(m_lblRecordTime);
    prgMeter = new QProgressBar(this);
    prgMeter->setObjectName(QStringLiteral("prgMeter"));
    // The meter shows MeterLevel values directly on a 0 to 120 scale.
    prgMeter->setRange(0, 120);
    prgMeter->setValue(0);
    prgMeter->setTextVisible(false);
    prgMeter->setFixedHeight(16);
    recButtons->addWidget(prgMeter, 1);
    body->addLayout(recButtons);

    // Player.
    body->addSpacing(4);
    body->addWidget(boldLabel(QStringLiteral("Player:"), this));
    auto* playButtons = new QHBoxLayout;
    auto* cmdPlay = mediaButton(QStringLiteral("cmdPlay"), QStringLiteral("Play"),
                                style()->standardIcon(QStyle::SP_MediaPlay), this);
    auto* cmdStop = mediaButton(QStringLiteral("cmdStop"), QStringLiteral("Stop"),
                                style()->standardIcon(QStyle::SP_MediaStop), this);
    auto* cmdPauseOut = textButton(QStringLiteral("cmdPauseOut"), QStringLiteral("Pause Play"), this);
    auto* cmdUnPauseOut = textButton(QStringLiteral("cmdUnPauseOut"), QStringLiteral("Unpause Play"), this);
    playButtons->addWidget(cmdPlay);
    playButtons->addWidget(cmdStop);
    playButtons->addWidget(cmdPauseOut);
    playButtons->addWidget(cmdUnPauseOut);
    playButtons->addStretch(1);
    body->addLayout(playButtons);
    auto* position = new QHBoxLayout;
    lblCurrentPositionSec = new QLabel(QStringLiteral("0:00:00"), this);
    lblCurrentPositionSec->setObjectName(QStringLiteral("lblCurrentPositionSec"));
    cSlider1 = new QSlider(Qt::Horizontal, this);
    cSlider1->setObjectName(QStringLiteral("cSlider1"));
    cSlider1->setRange(0, 100);
    cSlider1->setEnabled(false); // it shows where the playing is; it does not seek
    lbTotalLengthSec = new QLabel(QStringLiteral("0:00:00"), this);
    lbTotalLengthSec->setObjectName(QStringLiteral("lbTotalLengthSec"));
    position->addWidget(lblCurrentPositionSec);
    position->addWidget(cSlider1, 1);
    position->addWidget(lbTotalLengthSec);
    body->addLayout(position);

    // What happened, line by line.
    body->addWidget(new QLabel(QStringLiteral("Log:"), this));
    txtResults = new QPlainTextEdit(this);
    txtResults->setObjectName(QStringLiteral("txtResults"));
    txtResults->setReadOnly(true);
    txtResults->setMinimumHeight(90);
    body->addWidget(txtResults, 1);

    auto* bottom = new QHBoxLayout;
    auto* cmdHelp = textButton(QStringLiteral("cmdHelp"), QStringLiteral("Help"), this);
    auto* cmdAdd = textButton(QStringLiteral("cmdAdd"), QStringLiteral("Add"), this);
    QFont bf = cmdAdd->font();
    bf.setBold(true);
    cmdAdd->setFont(bf);
    auto* cmdExit = textButton(QStringLiteral("cmdExit"), QStringLiteral("Exit"), this);
    bottom->addWidget(cmdHelp);
    bottom->addStretch(1);
    bottom->addWidget(cmdAdd);
    bottom->addWidget(cmdExit);
    body->addLayout(bottom);

    tmSlider = new QTimer(this);
    tmSlider->setObjectName(QStringLiteral("tmSlider"));
    // While playing, the position is refreshed every 100 ms.
    tmSlider->setInterval(100);
    m_recordClock = new QTimer(this);
    // While recording, the recorded time is refreshed every 200 ms.
    m_recordClock->setInterval(200);

    connect(cmdRecord, &QToolButton::clicked, this, &g_frmMicRecorder::cmdRecord_Click);
    connect(cmdStopRec, &QToolButton::clicked, this, &g_frmMicRecorder::cmdStopRec_Click);
    connect(cmdPauseIn, &QPushButton::clicked, this, &g_frmMicRecorder::cmdPauseIn_Click);
    connect(cmdUnPauseIn, &QPushButton::clicked, this, &g_frmMicRecorder::cmdUnPauseIn_Click);
    connect(cmdPlay, &QToolButton::clicked, this, &g_frmMicRecorder::cmdPlay_Click);
    connect(cmdStop, &QToolButton::clicked, this, &g_frmMicRecorder::cmdStop_Click);
    connect(cmdPauseOut, &QPushButton::clicked, this, &g_frmMicRecorder::cmdPauseOut_Click);
    connect(cmdUnPauseOut, &QPushButton::clicked, this, &g_frmMicRecorder::cmdUnPauseOut_Click);
    connect(cmdPath, &QPushButton::clicked, this, &g_frmMicRecorder::cmdPath_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &g_frmMicRecorder::cmdAdd_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &g_frmMicRecorder::cmdHelp_Click);
    // Exit goes through close(), so closeEvent stops the device and the timers before the window
    // is deleted.
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
    connect(tmSlider, &QTimer::timeout, this, &g_frmMicRecorder::tmSlider_Timer);
    // The conversion to qint64 drops the fraction, so 12.8 recorded seconds shows as 0:00:12.
    connect(m_recordClock, &QTimer::timeout, this,
            [this] { m_lblRecordTime->setText(cWave::TimeText(qint64(m_wave->RecordedSeconds()))); });

    // Each level cWave reports becomes the meter's value, with no scaling.
    connect(m_wave, &cWave::MeterLevel, prgMeter, &QProgressBar::setValue);
    connect(m_wave, &cWave::DonePlay, this, [this] { AddToLog(QStringLiteral(": DonePlay Event.")); });
    // The clock stops before the final update, so the label keeps the full recorded length. The
    // meter drops to 0, and any end error is logged before the DoneRecord line.
    connect(m_wave, &cWave::DoneRecord, this, [this] {
        m_recordClock->stop();
        m_lblRecordTime->setText(cWave::TimeText(qint64(m_wave->RecordedSeconds())));
        prgMeter->setValue(0);
        if (!m_wave->RecordEndError().isEmpty())
            AddToLog(QStringLiteral(": Error Record .") + m_wave->RecordEndError());
        AddToLog(QStringLiteral(": DoneRecord Event."));
        // Where the sound went: the destination, or where it was kept when it could not go there.
        const QString file = m_wave->RecordedFile();
        // The file is logged only when it is present as a regular file.
        if (!file.isEmpty() && QFileInfo(file).isFile()) AddToLog(QStringLiteral(": Written: ") + file);
    });
    // Inputs come and go (a headset plugged in, a USB microphone pulled out): a look at the
    // devices every second, and the list follows.
    m_devicePoll = new QTimer(this);
    m_devicePoll->setInterval(1000);
    // The ids are collected in the same order and with the same skips as in FillDevices, so the
    // list comparison sees additions, removals and reordering. Refilling only on a change keeps
    // the user's choice from being reset every second.
    connect(m_devicePoll, &QTimer::timeout, this, [this] {
        QStringList now;
        const int n = m_wave->InputDeviceCount(cWave::kInputDevices);
        for (int i = 0; i < n; ++i) {
            InputDeviceRecord d;
            if (m_wave->InputDeviceInfo(i, d, cWave::kInputDevices)) now << d.id;
        }
        if (now != m_shownDevices) FillDevices();
    });
    m_devicePoll->start();
    resize(560, 470);
}

void g_frmMicRecorder::applyLook() {
    // An empty AppColour leaves the window's background as it is.
    if (!AppColour.isEmpty()) SetBackColour(this, ColorFromValue(AppColour.toLongLong()));
    m_picTitle->applyLook(m_lblTitle);
    // The description takes the title's palette, so both read the same on the strip.
    if (auto* sub = m_picTitle->findChild<QLabel*>(QStringLiteral("lblDescription")))
        sub->setPalette(m_lblTitle->palette());
    // The meter fills in the title's colour over the program's own.
    prgMeter->setStyleSheet(
        QStringLiteral("QProgressBar#prgMeter { background: %1; border: 1px solid #808080; }"
                       "QProgressBar#prgMeter::chunk { background: %2; }")
            .arg(colourName(AppColour.toLongLong()), colourName(g_Options.View.lAppColor)));
}

void g_frmMicRecorder::LoadWindow() {
    applyLook();
    // The defaults are 16 bits, 44100 samples per second and Stereo, chosen by index.
    cboBitPerSample->addItems({QStringLiteral("8"), QStringLiteral("16")});
    cboBitPerSample->setCurrentIndex(1);
    cboSamplesPerSec->addItems(
        {QStringLiteral("8000"), QStringLiteral("11025"), QStringLiteral("22050"), QStringLiteral("44100")});
    cboSamplesPerSec->setCurrentIndex(3);
    cboChannels->addItems({QStringLiteral("Mono"), QStringLiteral("Stereo")});
    cboChannels->setCurrentIndex(1);
    // The default destination is wave_file.wav in the user's home folder.
    txtAudioFile->setText(QDir::homePath() + QStringLiteral("/wave_file.wav"));
    m_wave->SetMeterIn(true);
    AddToLog(QStringLiteral(": MeterIn=True."));
    // m_format is rebuilt from the lists at every Record, so later changes to the lists still take
    // effect.
    m_format = BuildFormat();
    FillDevices();
}

void g_frmMicRecorder::FillDevices() {
    // The chosen id is read before clear(), because clear() drops the selection.
    const QString chosen = cboDevices->currentData().toString();
    cboDevices->clear();
    m_shownDevices.clear();
    const int n = m_wave->InputDeviceCount(cWave::kInputDevices);
    for (int i = 0; i < n; ++i) {
        InputDeviceRecord d;
        if (!m_wave->InputDeviceInfo(i, d, cWave::kInputDevices)) continue;
        // The item shows "index - name - number" and carries the device id as data; the id is what
        // the poll compares and what selection is kept by.
        cboDevices->addItem(QStringLiteral("%1 - %2 - %3").arg(i).arg(d.name).arg(d.number), d.id);
        m_shownDevices << d.id;
    }
    // When the old id is no longer listed, findData gives -1 and the first device is chosen. An
    // empty list keeps no selection.
    const int at = cboDevices->findData(chosen);
    if (cboDevices->count() > 0) cboDevices->setCurrentIndex(at >= 0 ? at : 0);
    lblNoDevice->setVisible(cboDevices->count() == 0);
}

WaveFormat g_frmMicRecorder::BuildFormat() const {
    // The lists' visible texts go in as they are, for example "16", "44100" and "Stereo".
    return WaveFormatFromLists(cboBitPerSample->currentText(), cboSamplesPerSec->currentText(),
                               cboChannels->currentText());
}

// A non-empty message gets the local time in front, for example "14:03:07: RecordStart Success.".
// An empty message writes a blank line, which cmdPlay_Click uses as a separator. m_log gets CR LF
// after each line, while the text box starts a new paragraph itself.
void g_frmMicRecorder::AddToLog(const QString& message) {
    const QString line =
        message.isEmpty()
            ? QString()
            : QLocale::system().toString(QTime::currentTime(), QStringLiteral("HH:mm:ss")) + message;
    m_log += line + QStringLiteral("\r\n");
    txtResults->appendPlainText(line);
}

void g_frmMicRecorder::cmdRecord_Click() {
    m_format = BuildFormat();
    const QString path = txtAudioFile->text();
    // An earlier recording is not lost unasked; and even when the answer is Yes, it stays
    // until the new recording ends.
    if (QFileInfo(path).isFile() &&
        Ask(QStringLiteral("The file:") + path + QStringLiteral(" already exists.\n\nOverwrite it?"),
            PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // The input meter is switched on again before every recording, not only at load.
    m_wave->SetMeterIn(true);
    AddToLog(QStringLiteral(": MeterIn=True."));
    m_wave->PreScreenClose();
    AddToLog(QStringLiteral(": PreScreenClose."));
    // A nonzero code means the recording did not start. ErrorText turns the code into the logged
    // text, and the clock is not started.
    const int code = m_wave->RecordStart(cboDevices->currentIndex(), path, m_format, 1600);
    if (code != 0) {
        AddToLog(QStringLiteral(": Error RecordStart .") + m_wave->ErrorText(code));
        return;
    }
    AddToLog(QStringLiteral(": RecordStart Success."));
    // The time label is reset to 0:00:00 before the clock starts counting this recording.
    m_lblRecordTime->setText(cWave::TimeText(0));
    m_recordClock->start();
}

void g_frmMicRecorder::cmdStopRec_Click() {
    // The record clock and the meter are reset only in the DoneRecord handler and in closeEvent,
    // not here.
    m_wave->RecordStop();
    AddToLog(QStringLiteral(": RecordStop Success."));
}

void g_frmMicRecorder::cmdPauseIn_Click() {
    m_wave->RecordPause();
    AddToLog(QStringLiteral(": RecordPause."));
}

void g_frmMicRecorder::cmdUnPauseIn_Click() {
    // Unpausing while nothing is paused does nothing and logs nothing. Pausing has no such check.
    if (!m_wave->IsRecordPaused()) return;
    m_wave->RecordUnpause();
    AddToLog(QStringLiteral(": RecordUnPause."));
}

void g_frmMicRecorder::cmdPlay_Click() {
    const QString path = txtAudioFile->text();
    // A missing file is reported in a message box, not in the log.
    if (!FileExists(path)) {
        MsgBox(QStringLiteral("The audio file ") + path + QStringLiteral(" doesn't exists"));
        return;
    }
    // A click while something is already playing is ignored silently.
    if (m_wave->IsPlaying()) return;
    WaveInfo info;
    // The file's length is read first, to fill the total-length label once playback has started.
    m_wave->ReadWaveInfo(path, info);
    // The index chosen in the input device list is passed as the playback device.
    const int code = m_wave->WavPlayStart(path, cboDevices->currentIndex(), 8000);
    if (code != 0) {
        AddToLog(QStringLiteral(": Error Play Start:") + m_wave->ErrorText(code));
        return;
    }
    // The length is rounded to the nearest second, so 65.6 s shows as 0:01:06.
    lbTotalLengthSec->setText(cWave::TimeText(qint64(std::llround(info.seconds))));
    tmSlider->start();
    AddToLog(QString());
    AddToLog(QStringLiteral(": PlayeStart Success."));
}

void g_frmMicRecorder::tmSlider_Timer() {
    // The slider uses its 0 to 100 range for PlayProgress. The timer keeps running after DonePlay
    // until Stop is clicked or the window closes.
    cSlider1->setValue(m_wave->PlayProgress());
    lblCurrentPositionSec->setText(cWave::TimeText(m_wave->PlayPosition()));
}

void g_frmMicRecorder::cmdStop_Click() {
    // A stop error is logged, but the timer and the slider are reset either way.
    const int code = m_wave->WavPlayStop();
    if (code != 0) AddToLog(QStringLiteral(": Error PlayStop .") + m_wave->ErrorText(code));
    tmSlider->stop();
    cSlider1->setValue(0);
    AddToLog(QStringLiteral(": PlayStop Success."));
}

void g_frmMicRecorder::cmdPauseOut_Click() {
    m_wave->WavPlayPause();
    AddToLog(QStringLiteral(": PlayPause."));
}

void g_frmMicRecorder::cmdUnPauseOut_Click() {
    m_wave->WavPlayUnpause();
    AddToLog(QStringLiteral(": PlayUnPause."));
}

void g_frmMicRecorder::cmdPath_Click() {
    // Request() returns the request object that ShowSaveDialog then reads, so it is filled before
    // the call. The dialog opens in the current destination's folder with its file name suggested.
    DialogRequest& req = Request();
    req.title = QStringLiteral("Save as WAV file");
    req.filter = {{QStringLiteral("Audio Wav File (*.wav)"), QStringLiteral("*.wav")}};
    req.defaultExt = QStringLiteral("wav");
    req.initialDir = QFileInfo(txtAudioFile->text()).absolutePath();
    const DialogResult r = ShowSaveDialog(this, QFileInfo(txtAudioFile->text()).fileName(), true);
    // A cancelled dialog, or one that returns no name, leaves the destination unchanged; otherwise
    // only the first name is used.
    if (r.cancelled || r.names.isEmpty()) return;
    TakeChosenDestination(r.names.first());
}

void g_frmMicRecorder::TakeChosenDestination(const QString& path) {
    if (path.isEmpty()) return;
    // Only an explicit No keeps the old destination. cmdRecord_Click asks again before it
    // overwrites.
    if (QFileInfo::exists(path) &&
        Ask(QStringLiteral("The file ") + path + QStringLiteral(" is already exists, overwrite it?"),
            PromptButtons::YesNo) == PromptAnswer::No)
        return;
    txtAudioFile->setText(path);
}

void g_frmMicRecorder::cmdAdd_Click() {
    const QString path = txtAudioFile->text();
    // An empty path or a missing file is refused before the size check.
    if (path.isEmpty() || !FileExists(path)) {
        MsgBox(QStringLiteral("The file:") + path + QStringLiteral(" was not found."));
        return;
    }
    // A file of 64 bytes or less is reported as empty and is not added.
    if (QFileInfo(path).size() <= 64) {
        MsgBox(QStringLiteral("The file:") + path + QStringLiteral(" is empty."));
        return;
    }
    // The add routine is optional. The window closes after a valid file either way, and its
    // deletion follows from WA_DeleteOnClose.
    if (m_addToList) m_addToList({path});
    close();
}

void g_frmMicRecorder::cmdHelp_Click() {
    // The help window is a child of this window, centred on it and shown without blocking it.
    auto* help = new frmHelp(this);
    help->ShowPage(QStringLiteral("Audio Recorder.html"));
    CentreOn(help, this);
    help->show();
}

void g_frmMicRecorder::closeEvent(QCloseEvent* ev) {
    // Playback and recording stop and the device closes before the timers stop, and the event is
    // accepted, so the window closes and is then deleted.
    m_wave->WavPlayStop();
    m_wave->RecordStop();
    m_wave->CloseAll();
    tmSlider->stop();
    m_recordClock->stop();
    m_devicePoll->stop();
    ev->accept();
}

} // namespace rb::gui
