/*
 * Builds the camera capture window around a cVidCam preview and connects its controls to it: the
 * device list, the connect and disconnect links, the four driver dialog buttons, the destination
 * file, and Capture, Add, Help and Exit. LoadWindow fills the device list and connects to the
 * first device while m_loading stops the combo box's change signal from connecting a second time.
 * After that, choosing a device connects only when m_connected is clear. The destination path is
 * read from and saved to the user settings under Camera/CaptureFile. Add passes the file to the
 * callback given at construction and closes the window, which is deleted on close.
 */
#include "g_frmCamera.h"

#include "cVidCam.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/UserSettings.h"
#include "gui/app/frmHelp.h"
#include "gui/widgets/AppIcons.h"
#include "gui/widgets/CommDialog.h"
#include "gui/widgets/LinkLabel.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rb::gui {

QString g_frmCamera::CaptureFileSetting() {
    // Falls back to capture.avi in the home folder when nothing has been saved.
    return GetSetting(ProductTitle, QStringLiteral("Camera"), QStringLiteral("CaptureFile"),
                      DefaultCaptureFile());
}

QString g_frmCamera::DefaultCaptureFile() {
    // Also the field's first text, which LoadWindow replaces with the saved setting.
    return QDir::homePath() + QStringLiteral("/capture.avi");
}

g_frmCamera::g_frmCamera(QWidget* owner, std::function<void(const QStringList&)> addFiles)
    : QWidget(owner, Qt::Window), m_addFiles(std::move(addFiles)) {
    setObjectName(QStringLiteral("g_frmCamera"));
    setWindowTitle(QStringLiteral("Camera Capture"));
    // The window is deleted once closed; closeEvent saves the path first.
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow();
    LoadWindow();
}

void g_frmCamera::buildWindow() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 10);
    root->setSpacing(8);

    auto* strip = new TitleStrip(this);
    // Kept as a base pointer; applyLook casts it back to TitleStrip.
    m_picTitle = strip;
    strip->setObjectName(QStringLiteral("picTitle"));
    strip->setFixedHeight(44);
    auto* stripLay = new QHBoxLayout(strip);
    stripLay->setContentsMargins(10, 2, 10, 2);
    auto* stripIcon = new QLabel(strip);
    stripIcon->setPixmap(AppIcon(QStringLiteral("camera")).pixmap(26, 26));
    stripLay->addWidget(stripIcon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    lblTitle = new QLabel(QStringLiteral("Camera Capture"), strip);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = lblTitle->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.25);
    lblTitle->setFont(tf);
    lblDescription = new QLabel(
        QStringLiteral("Capture videos from the selected camera device to AVI video format."), strip);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    titles->addWidget(lblTitle);
    titles->addWidget(lblDescription);
    stripLay->addLayout(titles, 1);
    root->addWidget(strip);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->setSpacing(10);
    root->addLayout(body, 1);

    cVidCam1 = new cVidCam(this);
    cVidCam1->setMinimumSize(400, 300);
    cVidCam1->setToolTip(QStringLiteral("Camera preview: a click stops the capture"));
    // Stretch 1 lets the preview take the window's extra space while the side column keeps its
    // natural width.
    body->addWidget(cVidCam1, 1);

    auto* side = new QVBoxLayout;
    side->setSpacing(6);
    body->addLayout(side);
    side->addWidget(new QLabel(QStringLiteral("Devices:"), this));
    cboDrivers = new QComboBox(this);
    cboDrivers->setObjectName(QStringLiteral("cboDrivers"));
    cboDrivers->setMinimumWidth(200);
    side->addWidget(cboDrivers);
    auto* links = new QHBoxLayout;
    lblConnect = new LinkLabel(QStringLiteral("Connect"), this);
    lblConnect->setObjectName(QStringLiteral("lblConnect"));
    lblDisconnect = new LinkLabel(QStringLiteral("Disconnect"), this);
    lblDisconnect->setObjectName(QStringLiteral("lblDisconnect"));
    links->addWidget(lblConnect);
    links->addWidget(lblDisconnect);
    links->addStretch(1);
    side->addLayout(links);
    side->addSpacing(8);

    auto* dialogs = new QGridLayout;
    // Creates a push button owned by the window, with the given caption and object name.
    auto makeButton = [this](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    cmdFormat = makeButton(QStringLiteral("Format"), QStringLiteral("cmdFormat"));
    cmdSource = makeButton(QStringLiteral("Source"), QStringLiteral("cmdSource"));
    cmdCompression = makeButton(QStringLiteral("Compression"), QStringLiteral("cmdCompression"));
    cmdAudioFormat = makeButton(QStringLiteral("Audio Format"), QStringLiteral("cmdAudioFormat"));
    dialogs->addWidget(cmdFormat, 0, 0);
    dialogs->addWidget(cmdSource, 0, 1);
    dialogs->addWidget(cmdCompression, 1, 0);
    dialogs->addWidget(cmdAudioFormat, 1, 1);
    side->addLayout(dialogs);
    chkIncludeAudio = new QCheckBox(QStringLiteral("Include Audio"), this);
    chkIncludeAudio->setObjectName(QStringLiteral("chkIncludeAudio"));
    // Sound is included by default.
    chkIncludeAudio->setChecked(true);
    side->addWidget(chkIncludeAudio);
    side->addSpacing(8);

    side->addWidget(new QLabel(QStringLiteral("Destination AVI File:"), this));
    txtFile = new QLineEdit(DefaultCaptureFile(), this);
    txtFile->setObjectName(QStringLiteral("txtFile"));
    side->addWidget(txtFile);
    lblSelectFile = new LinkLabel(QStringLiteral("Select File"), this);
    lblSelectFile->setObjectName(QStringLiteral("lblSelectFile"));
    side->addWidget(lblSelectFile, 0, Qt::AlignRight);
    side->addSpacing(8);
    cmdCapture = makeButton(QStringLiteral("Capture"), QStringLiteral("cmdCapture"));
    QFont bold = cmdCapture->font();
    bold.setBold(true);
    cmdCapture->setFont(bold);
    cmdCapture->setMinimumHeight(32);
    side->addWidget(cmdCapture);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    side->addWidget(lblStatus);
    side->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(10, 0, 10, 0);
    cmdHelp = makeButton(QStringLiteral("Help"), QStringLiteral("cmdHelp"));
    bottom->addWidget(cmdHelp);
    bottom->addStretch(1);
    cmdAdd = makeButton(QStringLiteral("Add"), QStringLiteral("cmdAdd"));
    cmdAdd->setFont(bold);
    cmdExit = makeButton(QStringLiteral("Exit"), QStringLiteral("cmdExit"));
    bottom->addWidget(cmdAdd);
    bottom->addWidget(cmdExit);
    root->addLayout(bottom);

    // Ignored while LoadWindow runs. Afterwards a new selection tries to connect, which does
    // nothing while a device is connected until Disconnect is clicked.
    connect(cboDrivers, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_loading) lblConnect_Click();
    });
    connect(lblConnect, &LinkLabel::clicked, this, &g_frmCamera::lblConnect_Click);
    connect(lblDisconnect, &LinkLabel::clicked, this, &g_frmCamera::lblDisconnect_Click);
    connect(lblSelectFile, &LinkLabel::clicked, this, &g_frmCamera::lblSelectFile_Click);
    // The dialog buttons go straight to the preview, which reports a missing device itself through
    // CaptureError.
    connect(cmdFormat, &QPushButton::clicked, cVidCam1, &cVidCam::ShowFormatDialog);
    connect(cmdSource, &QPushButton::clicked, cVidCam1, &cVidCam::ShowSourceDialog);
    connect(cmdCompression, &QPushButton::clicked, cVidCam1, &cVidCam::ShowCompressionDialog);
    connect(cmdAudioFormat, &QPushButton::clicked, cVidCam1, &cVidCam::ShowAudioFormatDialog);
    connect(cmdCapture, &QPushButton::clicked, this, &g_frmCamera::cmdCapture_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &g_frmCamera::cmdAdd_Click);
    // Closing runs closeEvent and then deletes the window.
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdHelp, &QPushButton::clicked, this, &g_frmCamera::cmdHelp_Click);
    connect(cVidCam1, &cVidCam::CaptureError, this, &g_frmCamera::cVidCam1_CaptureError);
    connect(cVidCam1, &cVidCam::CaptureStarted, this, [this](const QString& path) {
        lblStatus->setText(QStringLiteral("Capturing to ") + path +
                           QStringLiteral(" - a click on the preview stops it."));
    });
    connect(cVidCam1, &cVidCam::CaptureEnded, this, [this](const QString& path, bool written) {
        lblStatus->setText(written ? QStringLiteral("Written: ") + path
                                   : QStringLiteral("Nothing was written to ") + path + QLatin1Char('.'));
    });
    resize(820, 480);
}

void g_frmCamera::applyLook() {
    // AppColour holds a number as text; when it is empty, the default background stays.
    if (!AppColour.isEmpty()) SetBackColour(this, ColorFromValue(AppColour.toLongLong()));
    static_cast<TitleStrip*>(m_picTitle)->applyLook(lblTitle);
    // The description takes the title's palette so both labels match on the strip.
    lblDescription->setPalette(lblTitle->palette());
}

void g_frmCamera::LoadWindow() {
    m_loading = true;
    applyLook();
    // Selecting index 0 fires currentIndexChanged, which m_loading makes the handler ignore.
    cboDrivers->addItems(cVidCam1->DriverNames());
    if (cboDrivers->count() > 0) cboDrivers->setCurrentIndex(0);
    // Starts from no connection before connecting to the selected device, when there is one.
    cVidCam1->DisconnectDriver();
    if (cboDrivers->currentIndex() >= 0) lblConnect_Click();
    txtFile->setText(CaptureFileSetting());
    m_loading = false;
}

void g_frmCamera::lblConnect_Click() {
    // Already connected: the selection is ignored until Disconnect is clicked.
    if (m_connected) return;
    // Nothing to connect to: the list is empty.
    if (cboDrivers->currentIndex() < 0) return;
    // The wait cursor is shown for as long as ConnectDriver runs.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    cVidCam1->ConnectDriver(cboDrivers->currentIndex());
    m_connected = true;
    QGuiApplication::restoreOverrideCursor();
}

void g_frmCamera::lblDisconnect_Click() {
    cVidCam1->DisconnectDriver();
    m_connected = false;
}

void g_frmCamera::lblSelectFile_Click() {
    // The request returned by Request is filled in before ShowSaveDialog is called, with an avi
    // filter and default extension.
    DialogRequest& req = Request();
    req.title = QStringLiteral("Save as AVI file");
    req.filter = {{QStringLiteral("Audio Video Interleave (*.avi)"), QStringLiteral("*.avi")}};
    req.defaultExt = QStringLiteral("avi");
    req.initialDir.clear();
    const DialogResult r = ShowSaveDialog(this, txtFile->text(), true);
    // On cancel or when no name is returned, the field keeps its text.
    if (r.cancelled || r.names.isEmpty()) return;
    const QString path = r.names.first();
    // An existing file is taken only if the user answers Yes.
    if (QFileInfo::exists(path) &&
        Ask(QStringLiteral("The file ") + path + QStringLiteral(" is already exists, overwrite it?"),
            PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    txtFile->setText(path);
}

void g_frmCamera::cmdCapture_Click() {
    const QString path = txtFile->text();
    // Asks again here because the path may have been typed, not chosen, or may still be in use
    // from an earlier capture.
    if (QFileInfo::exists(path) &&
        Ask(QStringLiteral("The file:") + path + QStringLiteral(" already exists.\n\nOverwrite it?"),
            PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // The preview is given the path only when it differs from the one last passed.
    if (path != m_lastCaptureFile) {
        m_lastCaptureFile = path;
        cVidCam1->SetCaptureFile(path);
    }
    if (Ask(QStringLiteral("Click OK to start capture of sequence video to:\n") + path +
                QStringLiteral("\n\n* Mouse click on the 'camera preview' will stop the capture mode *"),
            PromptButtons::OkCancel) != PromptAnswer::Ok)
        return;
    // Of these nine values, cVidCam uses only the fourth; the others are fixed here.
    cVidCam1->StartCapture(15, false, 30, chkIncludeAudio->isChecked(), false, true, true, true, -1);
}

void g_frmCamera::cmdAdd_Click() {
    const QString path = txtFile->text();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        MsgBox(QStringLiteral("The source file:") + path + QStringLiteral(" was not found."));
        return;
    }
    // A file of 64 bytes or fewer is reported as empty and is not added.
    if (info.size() <= 64) {
        MsgBox(QStringLiteral("The file:") + path + QStringLiteral(" is empty."));
        return;
    }
    // The callback is optional; the window closes either way once the file passes the checks.
    if (m_addFiles) m_addFiles({path});
    close();
}

void g_frmCamera::cmdHelp_Click() {
    // Help is a direct child of the owner and is reused when one exists, so one help window serves
    // each owner.
    QWidget* owner = parentWidget() ? parentWidget() : this;
    auto* help = owner->findChild<frmHelp*>(QString(), Qt::FindDirectChildrenOnly);
    if (!help) {
        help = new frmHelp(owner);
        help->setWindowFlag(Qt::Window);
        CentreOn(help, this);
    }
    help->ShowPage(QStringLiteral("Camera Capture.html"));
    help->show();
    help->raise();
}

void g_frmCamera::cVidCam1_CaptureError(qint32 code, const QString& text) {
    // The message reads "Error: " followed by the text and the code in brackets.
    Ask(QStringLiteral("Error: ") + text + QStringLiteral("(") + QString::number(code) + QStringLiteral(")"),
        PromptButtons::Ok);
}

void g_frmCamera::closeEvent(QCloseEvent* ev) {
    // The path is saved and the device disconnected before the close is accepted.
    SaveSetting(ProductTitle, QStringLiteral("Camera"), QStringLiteral("CaptureFile"), txtFile->text());
    cVidCam1->DisconnectDriver();
    m_connected = false;
    ev->accept();
}

} // namespace rb::gui
