#include "frmMain.h"

#include "core/scenarios/mdlScens.h"
#include "core/settings/AppOptions.h"
#include "core/settings/Identity.h"
#include "core/settings/PathHistory.h"
#include "core/settings/StartupRules.h"
#include "g_frmSplash.h"
#include "gui/convert/g_frmVideoConverter.h"
#include "gui/lists/ListsPanel.h"
#include "gui/lists/cGrid.h"
#include "gui/play/PlayerPanel.h"
#include "gui/scenarios/ScensCombo.h"
#include "gui/scenarios/frmConvertProperites.h"
#include "gui/widgets/LinkLabel.h"
#include "gui/widgets/PathHistoryCombo.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace rb::gui {

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(AppTitle());
    SetFormIcon(this, QStringLiteral("AAA"));
    buildMenus();
    buildTopToolbar();
    buildLayout();
    ApplyViewOptions();
}

frmMain::~frmMain() {
    // The converter's run reports to this window (its end saves the run's list through the
    // lists panel): it goes before the panel does.
    delete m_converter;
}

cGrid* frmMain::grid() const {
    return m_lists->grid();
}

QMenu* frmMain::popup(const QString& name) const {
    return m_popups.value(name);
}

QAction* frmMain::action(const QString& key) const {
    return m_actions.value(key);
}

void frmMain::LoadWindow() {
    CheckScens();
    ApplyViewOptions();
    // A first start offers the user's Videos folder, never the hidden data folder.
    SeedPathHistory();
    FillCombInLast(m_txtToPath);
    if (m_txtToPath->currentText().isEmpty()) m_txtToPath->setEditText(DefaultDestinationFolder());
    SetSplashStatus(QStringLiteral("Loading GUI..."));
    const int w = g_Options.View.lMainWidth > 0 ? g_Options.View.lMainWidth : 14205;
    // Tall enough at first for the preview player and the whole information grid under it.
    const int h = g_Options.View.lMainHeight > 0 ? g_Options.View.lMainHeight : kFirstHeightTwips;
    QSize size(TwipsToPixels(w), TwipsToPixels(h));
    // The first size fits the screen it opens on (a small laptop's); a size the user left is
    // taken as it was.
    if (QScreen* s = screen(); s && g_Options.View.lMainHeight <= 0)
        size = size.boundedTo(s->availableGeometry().size());
    resize(size);
    // The bar under the player where the user left it.
    m_player->setPreferredHeight(ReadPlayerHeight());
    SetSplashStatus(QStringLiteral("Loading bars..."));
    SetSplashStatus(QStringLiteral("Loading player..."));
    SetSplashStatus(QStringLiteral("Loading scenarios..."));
    const QString scen = ReadMainScen();
    FillScensCombo(m_cboScens, 0);
    const int at = m_cboScens->findText(scen);
    m_cboScens->setCurrentIndex(at >= 0 ? at : 0);
    SetComboDropHeight(m_cboScens, 50);
    SetSplashStatus(QStringLiteral("Loading properties..."));
    frmConvertProperites::instance()->setMainScensList(m_cboScens);
    m_lists->setTree();
    m_lists->OpenFirstList();
    DisplayGridInfoStatusBar();
    m_status[2]->setText(QStringLiteral("Ready."));
    m_cmdAbort->setEnabled(false);
}

void frmMain::ApplyViewOptions() {
    const QColor app = ColorFromValue(g_Options.View.lAppColor);
    m_picTitle->applyLook(m_lblTitle);
    m_picTitle->setVisible(g_Options.View.bDisplayTitle);
    for (LinkLabel* l : m_links)
        l->setLinkColor(g_Options.View.lAppColor == 0 ? QColor(Qt::blue) : app);
    if (!AppColour.isEmpty()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ColorFromValue(AppColour.toLongLong()));
        setPalette(pal);
    }
    grid()->ApplyViewOptions();
    m_lists->ApplyTitleLook();
    // The preview player shows only when the options ask for it.
    if (!g_Options.View.bDisplayPlayer) m_player->PlayStop();
    m_player->setVisible(g_Options.View.bDisplayPlayer);
    m_mnuDisplayPlayer->setChecked(g_Options.View.bDisplayPlayer);
}

void frmMain::resizeEvent(QResizeEvent* ev) {
    QMainWindow::resizeEvent(ev);
    // A window lower than 6000 twips has no room for the empty-list panel.
    m_lists->SetEmptyMessageAllowed(PixelsToTwips(height()) >= 6000);
}

} // namespace rb::gui
