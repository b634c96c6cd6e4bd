#include "frmMain.h"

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
}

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
