/*
 * A window that converts the queued video items to audio tracks and burns them onto an audio CD,
 * showing progress, a log and the state of the chosen drive. A BurnRun built over the conversion
 * port, the items and a cAudioBurner carries out the run, and its signals drive the labels, bars,
 * caption, buttons and the sleep inhibitor. The burner searches for drives and reads discs on a
 * worker, reporting through DrivesFound and DriveRead, and enableDriveControls keeps the drive
 * controls off while it is busy or a run is going. The destination is read when Start is pressed,
 * from the main window's combo if one is set and otherwise from a hidden combo; a temporary folder
 * under it holds the tracks.
 */
#include "g_frmVideoCDBurner.h"

#include "core/burn/BurnRun.h"
#include "core/burn/cAudioBurner.h"
#include "core/convert/ConvertPort.h"
#include "core/convert/EndEvents.h"
#include "core/convert/PowerControl.h"
#include "core/files/FileHelpers.h"
#include "core/run/DestinationFolder.h"
#include "core/settings/AppOptions.h"
#include "core/settings/Identity.h"
#include "core/settings/PathHistory.h"
#include "core/settings/Prompt.h"
#include "core/text/TextHelpers.h"
#include "gui/convert/frmTurnOff.h"
#include "gui/widgets/AppIcons.h"
#include "gui/widgets/LinkLabel.h"
#include "gui/widgets/PathHistoryCombo.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace rb::gui {

namespace {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLabel* valueLabel(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    return l;
}

void setBoldColour(QLabel* label, bool bold, const QColor& colour) {
    QFont f = label->font();
    f.setBold(bold);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

const QString kBurning = QStringLiteral("Burning... please wait.");

} // namespace

// When no burner is passed in, a default one is built whose writer scan is
// media::burn::ScanCdWriters.
g_frmVideoCDBurner::g_frmVideoCDBurner(std::unique_ptr<ConvertPort> control, std::unique_ptr<RunItems> items,
                                       std::unique_ptr<cAudioBurner> burner, QWidget* parent)
    : RunWindow(parent), m_control(std::move(control)), m_items(std::move(items)),
      m_burner(burner ? std::move(burner)
                      : std::make_unique<cAudioBurner>(cAudioBurner::WriterScan(
                            [] { return media::burn::ScanCdWriters(); }))) {
    setObjectName(QStringLiteral("g_frmVideoCDBurner"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // BurnRun keeps references to the control, the items and the burner, so it is created only
    // after all three members hold their objects.
    m_run = new BurnRun(*m_control, *m_items, *m_burner, this);
    buildWindow();
    connectRun();
    LoadWindow();
}

g_frmVideoCDBurner::~g_frmVideoCDBurner() {
    // cleanUp still uses m_run to remove track files, so it runs before the run is deleted.
    cleanUp();
    // The run reads the control and the burner: it goes first.
    delete m_run;
    m_run = nullptr;
}

void g_frmVideoCDBurner::buildWindow() {
    const RunWindowFrame frame =
        BuildRunWindowFrame(this, QStringLiteral("CD_MUSIC"), QStringLiteral("Video To Audio CD Burner"));
    m_picTitle = frame.strip;
    lblTitle = frame.title;
    cTabControl1 = frame.tabs;
    m_panels = frame.panels;
    QVBoxLayout* body = frame.body;

    TabProperties = new QWidget(m_panels);
    TabProperties->setObjectName(QStringLiteral("TabProperties"));
    auto* props = new QGridLayout(TabProperties);
    props->setContentsMargins(2, 2, 2, 2);
    props->setHorizontalSpacing(6);
    props->setVerticalSpacing(4);

    // The destination only names the temporary folder: the window keeps it out of sight.
    txtToPath = new QComboBox(TabProperties);
    txtToPath->setObjectName(QStringLiteral("txtToPath"));
    txtToPath->setEditable(true);
    // Although hidden, this combo loads the path history and is the destination fallback in
    // destinationNow when no main-window combo is set.
    txtToPath->setVisible(false);

    props->addWidget(caption(QStringLiteral("CDs:"), TabProperties), 0, 0);
    cboDrv = new QComboBox(TabProperties);
    cboDrv->setObjectName(QStringLiteral("cboDrv"));
    cboDrv->setMinimumWidth(300);
    props->addWidget(cboDrv, 1, 0, 1, 2);
    props->addWidget(caption(QStringLiteral("Speeds:"), TabProperties), 0, 2);
    cboSpeed = new QComboBox(TabProperties);
    cboSpeed->setObjectName(QStringLiteral("cboSpeed"));
    cboSpeed->setMinimumWidth(130);
    props->addWidget(cboSpeed, 1, 2);

    auto* trayRow = new QHBoxLayout;
    cmdOpenCD = new QPushButton(QStringLiteral("Open CD"), TabProperties);
    cmdOpenCD->setObjectName(QStringLiteral("cmdOpenCD"));
    cmdOpenCD->setAutoDefault(false);
    cmdClose = new QPushButton(QStringLiteral("Close CD"), TabProperties);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    trayRow->addWidget(cmdOpenCD);
    trayRow->addWidget(cmdClose);
    trayRow->addSpacing(12);
    lblOpenDestinationDestinationFolder =
        new LinkLabel(QStringLiteral("Browse with explorer"), TabProperties);
    lblOpenDestinationDestinationFolder->setObjectName(QStringLiteral("lblOpenDestinationDestinationFolder"));
    lblOpenDestinationDestinationFolder->setToolTip(QStringLiteral("Browse with the explorer."));
    trayRow->addWidget(lblOpenDestinationDestinationFolder);
    trayRow->addStretch(1);
    props->addLayout(trayRow, 2, 0, 1, 3);
    props->setRowMinimumHeight(3, 8);

    auto* disk = new QGridLayout;
    disk->setHorizontalSpacing(10);
    disk->addWidget(caption(QStringLiteral("Disk Size"), TabProperties), 0, 0);
    disk->addWidget(caption(QStringLiteral("Disk Capacity"), TabProperties), 0, 1);
    disk->addWidget(caption(QStringLiteral("Disk State"), TabProperties), 0, 2);
    lblDiskSize = valueLabel(QStringLiteral("lblDiskSize"), TabProperties);
    lblDiskCapacity = valueLabel(QStringLiteral("lblDiskCapacity"), TabProperties);
    lblState = valueLabel(QStringLiteral("lblState"), TabProperties);
    disk->addWidget(lblDiskSize, 1, 0);
    disk->addWidget(lblDiskCapacity, 1, 1);
    disk->addWidget(lblState, 1, 2);
    disk->setColumnStretch(2, 1);
    props->addLayout(disk, 4, 0, 1, 3);
    props->setRowMinimumHeight(5, 8);

    lblDataSize = new QLabel(QStringLiteral("Data Size:"), TabProperties);
    lblDataSize->setObjectName(QStringLiteral("lblDataSize"));
    props->addWidget(lblDataSize, 6, 0, 1, 3);
    prgSize = new QProgressBar(TabProperties);
    prgSize->setObjectName(QStringLiteral("prgSize"));
    // The bar runs to 83 minutes while its marks read 0 and 80; the marks row's stretches of 80
    // and 3 put the "80 MIN" label near the 80-minute point of the bar.
    prgSize->setRange(0, 83);
    prgSize->setValue(0);
    prgSize->setTextVisible(false);
    props->addWidget(prgSize, 7, 0, 1, 3);
    auto* marks = new QHBoxLayout;
    marks->addWidget(new QLabel(QStringLiteral("0 MIN"), TabProperties));
    marks->addStretch(80);
    marks->addWidget(new QLabel(QStringLiteral("80 MIN"), TabProperties));
    marks->addStretch(3);
    props->addLayout(marks, 8, 0, 1, 3);
    props->setRowMinimumHeight(9, 8);
    props->addWidget(caption(QStringLiteral("Destination Path:"), TabProperties), 10, 0, 1, 3);
    lblToPath = new QLabel(TabProperties);
    lblToPath->setObjectName(QStringLiteral("lblToPath"));
    lblToPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblToPath->setToolTip(QStringLiteral("Disc images, and the tracks while they are made, go into the "
                                         "main window's destination folder as it is when Start is pressed."));
    props->addWidget(lblToPath, 11, 0, 1, 3);
    props->setRowStretch(12, 1);
    props->setColumnStretch(1, 1);
    m_panels->addWidget(TabProperties);

    buildRunControls(this, m_panels, body);
    // The inherited checkbox is relabelled and hidden; DoEndEvents still reads its checked state,
    // taken from the options, to open the tray.
    chkOpenDestinationFolder->setText(QStringLiteral("Open the CD door"));
    chkOpenDestinationFolder->setVisible(false);

    connect(cmdStart, &QPushButton::clicked, this, &g_frmVideoCDBurner::cmdStart_Click);
    connect(cmdAbort, &QPushButton::clicked, this, &g_frmVideoCDBurner::cmdAbort_Click);
    connect(cmdExit, &QPushButton::clicked, this, &g_frmVideoCDBurner::cmdExit_Click);
    connect(cmdOpenCD, &QPushButton::clicked, this, &g_frmVideoCDBurner::cmdOpenCD_Click);
    connect(cmdClose, &QPushButton::clicked, this, &g_frmVideoCDBurner::cmdClose_Click);
    connect(lblOpenDestinationDestinationFolder, &LinkLabel::clicked, this,
            &g_frmVideoCDBurner::lblOpenDestinationDestinationFolder_Click);
    connect(lblError, &LinkLabel::clicked, this, &g_frmVideoCDBurner::lblError_Click);
    connect(cTabControl1, &QTabBar::currentChanged, this, &g_frmVideoCDBurner::cTabControl1_Click);
    // activated fires only on a user's choice, not on setCurrentIndex, so fillDrives calls
    // cboDrv_Click itself after picking the first drive.
    connect(cboDrv, &QComboBox::activated, this, [this](int) { cboDrv_Click(); });
    // Both burner signals report work finished on its worker: the drive list, and the facts of one
    // drive that was read.
    connect(m_burner.get(), &cAudioBurner::DrivesFound, this, &g_frmVideoCDBurner::fillDrives);
    connect(m_burner.get(), &cAudioBurner::DriveRead, this, &g_frmVideoCDBurner::showDrive);
}

void g_frmVideoCDBurner::connectRun() {
    connect(m_run, &BurnRun::logLine, this, [this](const QString& line) { appendLog(line); });
    connect(m_run, &BurnRun::currentLabel, lblProgressCurrent, &QLabel::setText);
    connect(m_run, &BurnRun::totalLabel, lblProgressTotal, &QLabel::setText);
    connect(m_run, &BurnRun::fpsLabel, lblFPS, &QLabel::setText);
    connect(m_run, &BurnRun::timeLeftLabel, lblTimeLeft, &QLabel::setText);
    connect(m_run, &BurnRun::currentBar, this,
            [this](int value, const QString& text) { showBar(XP_ProgressBarCurrent, value, text); });
    connect(m_run, &BurnRun::overallBar, this, [this](int value, int maximum, const QString& text) {
        // The maximum is at least 1, because a QProgressBar whose range is 0 to 0 shows a busy
        // indicator instead of a value.
        XP_ProgressBar1->setMaximum(qMax(1, maximum));
        showBar(XP_ProgressBar1, value, text);
    });
    connect(m_run, &BurnRun::errorLinkVisible, lblError, &QWidget::setVisible);
    connect(m_run, &BurnRun::captionChanged, this, [this](const QString& c) {
        // This window's title is not set back to the bare application title, but the main caption
        // is always passed on.
        if (c != AppTitle()) setWindowTitle(c);
        setMainCaption(c);
    });
    // Start, the drive combo, the speed combo and the tray buttons are all governed by
    // enableDriveControls here.
    connect(m_run, &BurnRun::runningChanged, this, [this](bool running) {
        if (running) setWindowTitle(BurnRun::RunCaption(QStringLiteral("0 %")));
        cmdAbort->setEnabled(running);
        // The drive and speed are taken at Start: they stay as they are until the run ends.
        enableDriveControls();
        // The sleep inhibitor is held only while a run is going; resetting it when the run ends
        // gives it up.
        if (running)
            m_sleepInhibitor = Power().InhibitSleep(QStringLiteral("Burning an audio CD"));
        else
            m_sleepInhibitor.reset();
    });
    connect(m_run, &BurnRun::exitEnabled, cmdExit, &QWidget::setEnabled);
    // A disc being burnt cannot be stopped.
    connect(m_run, &BurnRun::abortEnabled, this,
            [this](bool on) { cmdAbort->setEnabled(on && m_run->isRunning()); });
    connect(m_run, &BurnRun::finished, this, [this](bool aborted) {
        logWritten(m_run->written());
        // A minimised or maximised window is put back to normal size when the run finishes.
        if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
            setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        if (!m_run->burnStarted()) {
            // Converting ended without a burn: aborted, or nothing the burner took.
            if (m_run->end() != run::RunEnd::Aborted) lblProgressCurrent->setText(QStringLiteral("Ready."));
            return;
        }
        lblProgressTotal->setText(QStringLiteral("Ready."));
        if (aborted) return; // the burn failed: its error stays in the label
        lblProgressCurrent->setText(QStringLiteral("Finished."));
        // After a successful burn the tray of the chosen drive opens and the drive is read again,
        // so the state labels follow the ejected disc.
        m_burner->OpenTray(cboDrv->currentIndex() + 1);
        cboDrv_Click();
        // "Open the CD door" finds the tray open already (and the drive being read).
        DoEndEvents();
    });
}

void g_frmVideoCDBurner::LoadWindow() {
    SetFormIcon(this, QStringLiteral("replace2"), false);
    if (!AppColour.isEmpty()) SetBackColour(this, ColorFromValue(AppColour.toLongLong()));
    static_cast<TitleStrip*>(m_picTitle)->applyLook(lblTitle);
    setWindowTitle(QStringLiteral("Burn an Audio CD from Video Files"));

    chkOpenDestinationFolder->setChecked(g_Options.Events.bOpenDestFolder);
    chkTurnOffComputer->setChecked(g_Options.Events.bTurnOffComputer);
    chkPlaySound->setChecked(g_Options.Events.bPlaySound);

    cTabControl1->addTab(QStringLiteral("Properties"));
    cTabControl1->addTab(QStringLiteral("Log"));
    m_panels->setCurrentWidget(TabProperties);

    AddToLog(QStringLiteral("Loading properties..."));
    FillCombInLast(txtToPath);
    // With no path history the default destination folder is used.
    if (txtToPath->currentText().isEmpty()) txtToPath->setEditText(DefaultDestinationFolder());
    // This creates the temporary folder and points the burner's image folder at the destination
    // before any drive is read.
    useDestination(WithTrailingSlash(txtToPath->currentText()));

    // A burner passed in may have found its drives already; then the list is filled at once and no
    // new search starts.
    if (m_burner->drivesFound()) {
        fillDrives();
    } else {
        // The buses are searched on a worker: the window is there at once, the drives follow.
        showState(QStringLiteral("Looking for CD writers..."), QString());
        m_burner->FindDrives();
        // The burner is now busy searching, so the drive controls and Start are disabled until
        // fillDrives runs.
        enableDriveControls();
    }
    lblProgressTotal->setText(QStringLiteral("Total (0/") + QString::number(m_items->ItemCount()) +
                              QLatin1Char(')'));
    AddToLog(QStringLiteral("Ready."));
    AddToLog(QString::number(m_items->ItemCount()) + QStringLiteral(" items to convert."));
    resize(sizeHint().expandedTo(QSize(580, 540)));
}

// For example, 4830 seconds is 80.5 minutes, which rounds half-even to 80 on the bar but is still
// over 80, so the bar turns red and the label warns; 5400 seconds (90 minutes) is clamped to the
// bar's 83.
void g_frmVideoCDBurner::SetDataSize(int totalSeconds, int itemCount) {
    const double minutes = totalSeconds / 60.0;
    const int shown = RoundHalfEven(minutes);
    prgSize->setValue(qBound(0, shown, prgSize->maximum()));
    const bool tooBig = minutes > 80;
    QPalette p = prgSize->palette();
    p.setColor(QPalette::Highlight, tooBig ? QColor(255, 0, 0) : palette().color(QPalette::Highlight));
    prgSize->setPalette(p);
    QFont f = lblDataSize->font();
    f.setBold(tooBig);
    lblDataSize->setFont(f);
    lblDataSize->setText(
        tooBig ? QStringLiteral("Data is to big (more then 80 min). Please remove some tracks.")
               : QStringLiteral("Data Size: ") + QString::number(itemCount) + QStringLiteral(" files, ") +
                     QString::number(shown) + QStringLiteral(" Min / 80 Min."));
}

void g_frmVideoCDBurner::setMainWindow(QWidget* main) {
    m_mainWindow = main;
}

void g_frmVideoCDBurner::setMainDestination(QComboBox* destination) {
    // The previous combo is disconnected so that its text changes no longer rewrite lblToPath.
    if (m_mainDestination) disconnect(m_mainDestination, nullptr, this, nullptr);
    m_mainDestination = destination;
    if (destination)
        connect(destination, &QComboBox::currentTextChanged, this,
                [this] { lblToPath->setText(destinationNow()); });
    lblToPath->setText(destinationNow());
}

// The main window's combo, when set, wins over the hidden one, and the path always ends with a
// slash.
QString g_frmVideoCDBurner::destinationNow() const {
    return WithTrailingSlash(m_mainDestination ? m_mainDestination->currentText() : txtToPath->currentText());
}

void g_frmVideoCDBurner::useDestination(const QString& dest) {
    txtToPath->setEditText(dest);
    lblToPath->setText(dest);
    // The temporary folder is derived from the destination and created at once, so a later Start
    // or cleanUp can remove it when it is empty.
    m_tempFolder = BurnTempFolder(dest);
    MakeFolder(m_tempFolder);
    // Images go beside the temporary folder.
    m_burner->setImageFolder(dest);
}

void g_frmVideoCDBurner::setMainCaption(const QString& caption) {
    if (m_mainWindow) m_mainWindow->setWindowTitle(caption);
    emit mainCaptionChanged(caption);
}

bool g_frmVideoCDBurner::isRunning() const {
    return m_run->isRunning();
}

void g_frmVideoCDBurner::AddToLog(const QString& text) {
    appendLog(BurnRun::LogLine(text));
}

void g_frmVideoCDBurner::enableDriveControls() {
    // Nothing is picked or started while the drives are searched or a disc is read.
    const bool on = !m_run->isRunning() && !m_burner->isBusy();
    for (QWidget* w :
         {static_cast<QWidget*>(cboDrv), static_cast<QWidget*>(cboSpeed), static_cast<QWidget*>(cmdOpenCD),
          static_cast<QWidget*>(cmdClose), static_cast<QWidget*>(lblOpenDestinationDestinationFolder),
          static_cast<QWidget*>(cmdStart)})
        w->setEnabled(on);
}

// Drives are numbered from 1, so combo index i is drive i + 1 everywhere in this window; an empty
// list leaves the controls without a selection.
void g_frmVideoCDBurner::fillDrives() {
    cboDrv->clear();
    for (int d = 1; d <= m_burner->DriveCount(); ++d)
        cboDrv->addItem(m_burner->DriveName(d));
    if (cboDrv->count() > 0) {
        cboDrv->setCurrentIndex(0);
        cboDrv_Click();
    }
    enableDriveControls();
}

// A non-empty problem replaces the text and is shown bold in red; otherwise the text is shown in
// plain green.
void g_frmVideoCDBurner::showState(const QString& text, const QString& problem) {
    if (problem.isEmpty()) {
        lblState->setText(text);
        setBoldColour(lblState, false, QColor(0, 0x80, 0));
    } else {
        lblState->setText(problem);
        setBoldColour(lblState, true, QColor(255, 0, 0));
    }
}

void g_frmVideoCDBurner::cboDrv_Click() {
    // With an empty combo the index is -1, giving drive 0, and nothing is read.
    const int drive = cboDrv->currentIndex() + 1;
    if (drive < 1) return;
    // A disc may take seconds to spin up: it is read on a worker, and shown when read. A click
    // while another read is under way is read after it.
    if (!m_burner->ReadDrive(drive)) {
        // ReadDrive refuses while another read is under way; the flag then asks showDrive to read
        // the current choice once that read ends.
        m_readAgain = m_burner->isBusy();
        return;
    }
    m_readAgain = false;
    lblState->setText(QStringLiteral("Reading the disc..."));
    setBoldColour(lblState, false, palette().color(QPalette::WindowText));
    enableDriveControls();
}

void g_frmVideoCDBurner::showDrive(int drive) {
    enableDriveControls();
    // A result for a drive that is no longer selected, or one that arrived while a re-read was
    // pending, is not shown; the current choice is read instead.
    if (m_readAgain || drive != cboDrv->currentIndex() + 1) {
        cboDrv_Click();
        return;
    }
    const DriveFacts* facts = m_burner->Facts(drive);
    cboSpeed->clear();
    if (facts)
        for (int speed : facts->speeds)
            cboSpeed->addItem(cAudioBurner::SpeedEntry(speed), speed);
    // "Max." is always added last and selected, so a speed exists even when the drive did not
    // answer.
    cboSpeed->addItem(QStringLiteral("Max."), cAudioBurner::kFastest);
    cboSpeed->setCurrentIndex(cboSpeed->count() - 1);
    if (!facts) {
        showState(QString(), QStringLiteral("The drive did not answer."));
        return;
    }
    // The disc's size, in megabytes of 1024 x 1024 bytes, with its unit as the capacity has its own.
    lblDiskSize->setText(QString::number(facts->diskSize) + QStringLiteral(" MB"));
    lblDiskCapacity->setText(cAudioBurner::CapacityMinutes(facts->diskCapacity));
    // A non-empty state from the drive is shown as a problem in red instead of the ready text.
    showState(QStringLiteral("OK - Ready to be burn."), facts->state);
}

void g_frmVideoCDBurner::cmdStart_Click() {
    // Start does nothing while a run is going, while the burner searches or reads, or when no
    // drive was found.
    if (m_run->isRunning() || m_burner->isBusy()) return;
    if (cboDrv->count() == 0) return;
    // The destination as it is now, not as it was when the window opened.
    const QString dest = destinationNow();
    // When the destination cannot be prepared, nothing is started and the old temporary folder
    // stays.
    if (!run::PrepareDestinationFolder(dest)) return;
    if (m_mainDestination) {
        // Into the history, as the main window's Convert puts its destination.
        m_mainDestination->setEditText(dest);
        RangeComboLast(m_mainDestination);
        FillCombInLast(m_mainDestination);
        m_mainDestination->setEditText(dest);
    }
    // The old temporary folder is kept so that it can be removed after switching to the new one.
    const QString oldTemp = m_tempFolder;
    useDestination(dest);
    BurnSettings settings;
    settings.tempFolder = m_tempFolder;
    settings.drive = cboDrv->currentIndex() + 1;
    settings.speed = cboSpeed->currentData().toInt();
    // An entry with no usable speed data reads as 0 and falls back to the fastest speed.
    if (settings.speed <= 0) settings.speed = cAudioBurner::kFastest;
    // Both bars start empty, as a new run.
    showBar(XP_ProgressBarCurrent, 0, QStringLiteral("0 %"));
    showBar(XP_ProgressBar1, 0, QStringLiteral("0 %"));
    // Start is re-enabled only when the run refuses to start; otherwise runningChanged governs it.
    if (!m_run->Start(settings)) cmdStart->setEnabled(true);
    // The temporary folder of the destination before goes once nothing is left in it.
    if (oldTemp != m_tempFolder) QDir().rmdir(oldTemp);
}

void g_frmVideoCDBurner::cmdAbort_Click() {
    m_run->Abort();
}

void g_frmVideoCDBurner::cmdExit_Click() {
    close();
}

void g_frmVideoCDBurner::cmdOpenCD_Click() {
    const int drive = cboDrv->currentIndex() + 1;
    // Tray commands are refused while the burner searches or reads, and afterwards the drive is
    // read again to show the new state.
    if (drive < 1 || m_burner->isBusy()) return;
    if (!m_burner->OpenTray(drive)) MsgBox(QStringLiteral("The tray of the drive cannot be opened."));
    cboDrv_Click();
}

void g_frmVideoCDBurner::cmdClose_Click() {
    const int drive = cboDrv->currentIndex() + 1;
    if (drive < 1 || m_burner->isBusy()) return;
    if (!m_burner->CloseTray(drive)) MsgBox(QStringLiteral("The tray of the drive cannot be closed."));
    cboDrv_Click();
}

void g_frmVideoCDBurner::lblOpenDestinationDestinationFolder_Click() {
    const int drive = cboDrv->currentIndex() + 1;
    if (drive < 1 || m_burner->isBusy()) return;
    const QString folder = m_burner->BrowseFolder(drive);
    // An empty folder from the burner means the disc has no mount point to browse.
    if (folder.isEmpty()) {
        MsgBox(QStringLiteral("The disc in the drive is not mounted."));
        return;
    }
    OpenWithShell(folder);
}

void g_frmVideoCDBurner::lblError_Click() {
    // Opens the last error file with the desktop's default application for it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(BurnRun::LastErrorFile()));
}

void g_frmVideoCDBurner::cTabControl1_Click(int index) {
    if (index < 0) return;
    cTabControl1->setCurrentIndex(index);
    // Tab 1 is the log; any other index shows the properties page.
    QWidget* panel = index == 1 ? TabLog : TabProperties;
    m_panels->setCurrentWidget(panel);
    // Switching to the log scrolls it to its newest line.
    if (panel == TabLog) txtLog->moveCursor(QTextCursor::End);
}

void g_frmVideoCDBurner::DoEndEvents() {
    EndEventChecks checks;
    checks.playSound = chkPlaySound->isChecked();
    checks.turnOffComputer = chkTurnOffComputer->isChecked();
    // "Open the CD door" opens the tray, not a folder.
    const EndEventsPlan plan = PlanEndEvents(checks, m_tempFolder, m_run->hadError());
    if (chkOpenDestinationFolder->isChecked()) m_burner->OpenTray(cboDrv->currentIndex() + 1);
    PlayEndSound(this, plan.soundToPlay);
    if (!plan.noticeCommand.isEmpty()) StartNoticeProgram(plan.noticeCommand);
    // The turn-off countdown gives 30 seconds before acting.
    if (plan.startCountdown) StartTurnOffCountdown(30);
}

void g_frmVideoCDBurner::StartTurnOffCountdown(int lNumOfSec) {
    const bool closeApp = RunTurnOffCountdown(this, lNumOfSec);
    // The request is emitted from the event loop, after this call and the finished handler have
    // returned.
    if (closeApp) QTimer::singleShot(0, this, [this] { emit closeApplicationRequested(); });
}

void g_frmVideoCDBurner::cleanUp() {
    // The burner is released and the run's track files removed before the folder, so an emptied
    // temporary folder can go; one with other files stays.
    if (m_burner) m_burner->Release();
    if (m_run) m_run->RemoveTrackFiles();
    // The temporary folder made when the window opened goes when nothing else is in it.
    if (!m_tempFolder.isEmpty()) QDir().rmdir(m_tempFolder);
}

} // namespace rb::gui
