#include "frmMain.h"

#include "frmAbout2.h"
#include "frmNotes.h"
#include "frmOptions.h"
#include "g_frmSplash.h"
#include "core/settings/AppOptions.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/StartupRules.h"
#include "gui/widgets/WindowHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

namespace rb::gui {

bool AppExiting = false;

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(AppTitle());
    SetFormIcon(this, QStringLiteral("AAA"));
    auto* central = new QWidget(this);
    auto* lay = new QVBoxLayout(central);
    lay->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Scenario:"), central));
    m_cboScens = new QComboBox(central);
    m_cboScens->setObjectName(QStringLiteral("cboScens"));
    m_cboScens->setMinimumWidth(260);
    bottom->addWidget(m_cboScens);
    bottom->addStretch(1);
    lay->addLayout(bottom);
    setCentralWidget(central);
    buildMenus();
}

frmMain::~frmMain() = default;

void frmMain::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* exit = file->addAction(QStringLiteral("Exit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    QAction* opt = options->addAction(QStringLiteral("Options..."));
    opt->setObjectName(QStringLiteral("mnuOptions"));
    connect(opt, &QAction::triggered, this, [this] { ShowOptions(); });
    if (IsOn(Edition().HasNotes)) {
        QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
        QAction* notes = tools->addAction(QStringLiteral("Notes"));
        notes->setObjectName(QStringLiteral("mnuNotes"));
        connect(notes, &QAction::triggered, this, &frmMain::ShowNotes);
    }
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* about = help->addAction(QStringLiteral("About"));
    about->setObjectName(QStringLiteral("mnuAbout"));
    connect(about, &QAction::triggered, this, &frmMain::ShowAbout);
}

bool frmMain::ShowOptions(const QString& page) {
    frmOptions dlg(this);
    connect(&dlg, &frmOptions::textColorPicked, this, [this](qint32) { ApplyViewOptions(); });
    connect(&dlg, &frmOptions::optionsApplied, this, &frmMain::ApplyViewOptions);
    dlg.OpenPage(page);
    return dlg.exec() == QDialog::Accepted;
}

void frmMain::ShowNotes() {
    auto* notes = findChild<frmNotes*>();
    if (!notes) notes = new frmNotes(this);
    notes->show();
    notes->raise();
}

void frmMain::ShowAbout() {
    frmAbout2 dlg(this);
    dlg.exec();
}

void frmMain::ApplyViewOptions() {}

void frmMain::LoadWindow() {
    SetSplashStatus(QStringLiteral("Loading GUI..."));
    const int w = g_Options.View.lMainWidth > 0 ? g_Options.View.lMainWidth : 14205;
    const int h = g_Options.View.lMainHeight > 0 ? g_Options.View.lMainHeight : 7935;
    resize(TwipsToPixels(w), TwipsToPixels(h));
    SetSplashStatus(QStringLiteral("Loading scenarios..."));
    const QString scen = ReadMainScen();
    if (m_cboScens->findText(scen) < 0) m_cboScens->addItem(scen);
    m_cboScens->setCurrentText(scen);
}

void frmMain::closeEvent(QCloseEvent* ev) {
    if (!m_closing) {
        if (Ask(ExitQuestion(), PromptButtons::YesNo) != PromptAnswer::Yes) {
            AppExiting = false;
            ev->ignore();
            return;
        }
        AppExiting = true;
    }
    m_closing = true;
    saveAtExit();
    ev->accept();
    // Every other window closes with the main one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible()) w->close();
}

void frmMain::saveAtExit() {
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        SaveWidthHeight(PixelsToTwips(width()), PixelsToTwips(height()));
    if (!m_cboScens->currentText().isEmpty()) SaveMainScen(m_cboScens->currentText());
}

} // namespace rb::gui
