// The main window's panels: the title strip, the lists beside the player and the information
// grid, the destination and scenario under them with the tools' toolbar, and the status bar.
#include "frmMain.h"

#include "core/settings/Identity.h"
#include "gui/effects/gavs_frmMain.h"
#include "gui/lists/ListImages.h"
#include "gui/lists/ListsPanel.h"
#include "gui/lists/cGrid.h"
#include "gui/play/PlayerPanel.h"
#include "gui/widgets/AppIcons.h"
#include "gui/widgets/LinkLabel.h"
#include "gui/widgets/PathHistoryCombo.h"
#include "gui/widgets/TitleStrip.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace rb::gui {

// Widgets are built top to bottom into one vertical layout: the title strip, then a horizontal
// splitter with the lists panel on the left and the player over the information grid on the right,
// then the bottom panel, then the status bar. The signal connections come last, since they reach
// m_lists, the grid, m_player and m_cGridInfo, which must all exist by then.
void frmMain::buildLayout() {
    auto* central = new QWidget(this);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(6, 4, 6, 2);
    lay->setSpacing(4);

    // The title strip holds one bold label with the application title, in its own horizontal
    // layout.
    m_picTitle = new TitleStrip(central);
    m_picTitle->setObjectName(QStringLiteral("picTitle"));
    auto* titleLay = new QHBoxLayout(m_picTitle);
    titleLay->setContentsMargins(8, 3, 8, 3);
    m_lblTitle = new QLabel(AppTitle(), m_picTitle);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = m_lblTitle->font();
    tf.setBold(true);
    m_lblTitle->setFont(tf);
    titleLay->addWidget(m_lblTitle);
    lay->addWidget(m_picTitle);

    // The lists panel has stretch 1 and the player column has stretch 0, so widening the window
    // widens the lists while the player column keeps its width. 700 and 250 are the starting
    // widths in pixels.
    auto* split = new QSplitter(Qt::Horizontal, central);
    split->setObjectName(QStringLiteral("picResizer"));
    m_lists = new ListsPanel(split);
    m_lists->setObjectName(QStringLiteral("ListsPanel"));
    split->addWidget(m_lists);
    auto* picControl = new QWidget(split);
    picControl->setObjectName(QStringLiteral("PicControl"));
    auto* ctlLay = new QVBoxLayout(picControl);
    ctlLay->setContentsMargins(0, 0, 0, 0);
    // The player over the information grid, with a bar between them to share the height.
    m_playerSplit = new QSplitter(Qt::Vertical, picControl);
    m_playerSplit->setObjectName(QStringLiteral("picPlayerSplit"));
    // With children not collapsible, dragging the bar cannot shrink the player or the grid to
    // nothing.
    m_playerSplit->setChildrenCollapsible(false);
    m_player = new PlayerPanel(m_playerSplit);
    // The player gets two callbacks rather than values: the current row's source path, and whether
    // the grid has rows. Both are read at the moment the player asks, so they follow row changes
    // without a signal.
    m_player->setItemSource([this] { return currentSource(); }, [this] { return grid()->RowCount() > 0; });
    m_playerSplit->addWidget(m_player);
    m_cGridInfo = new ItemInfoTable(m_playerSplit);
    m_playerSplit->addWidget(m_cGridInfo);
    // The player keeps its height as the window grows; the grid takes the rest.
    m_playerSplit->setStretchFactor(0, 0);
    m_playerSplit->setStretchFactor(1, 1);
    ctlLay->addWidget(m_playerSplit, 1);
    // The link opens the item properties on its Information tab. m_links collects the window's
    // link labels.
    auto* moreInfo = new LinkLabel(QStringLiteral("More information..."), picControl);
    moreInfo->setObjectName(QStringLiteral("lblMoreInformation"));
    connect(moreInfo, &LinkLabel::clicked, this,
            [this] { ShowItemProperties(QStringLiteral("Information")); });
    ctlLay->addWidget(moreInfo, 0, Qt::AlignRight);
    m_links << moreInfo;
    split->addWidget(picControl);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    split->setSizes({700, 250});
    lay->addWidget(split, 1);
    lay->addWidget(buildBottomPanel());
    setCentralWidget(central);

    // Status bar: item count, total time, state; the list's loading bar sits in it.
    for (int i = 0; i < 3; ++i) {
        // Panels 0 and 1 keep their size, with minimum widths of 150 and 300. Panel 2 gets stretch
        // 1 and fills the rest. The object names run from cStatusBar1Panel1 to cStatusBar1Panel3.
        m_status[i] = new QLabel(this);
        m_status[i]->setObjectName(QStringLiteral("cStatusBar1Panel%1").arg(i + 1));
        statusBar()->addWidget(m_status[i], i == 2 ? 1 : 0);
    }
    m_status[0]->setMinimumWidth(150);
    m_status[1]->setMinimumWidth(300);
    // As a permanent widget, the progress bar sits at the right end, clear of the three panels
    // added with addWidget.
    statusBar()->addPermanentWidget(m_lists->statusProgressBar());
    m_status[2]->setText(QStringLiteral("Ready."));

    cGrid* g = grid();
    // Both a list load and a cleared grid refresh the counts and force the information grid, since
    // the current row number can stay the same while the items behind it change.
    connect(m_lists, &ListsPanel::ListLoaded, this, [this] {
        DisplayGridInfoStatusBar();
        GetFileInfoToGridInfo(true);
    });
    connect(m_lists, &ListsPanel::GridCleared, this, [this] {
        DisplayGridInfoStatusBar();
        GetFileInfoToGridInfo(true);
    });
    // A selection change refreshes unforced, so moves that land on the same row and file repaint
    // nothing.
    connect(g, &cGrid::SelectionChanged, this, [this](int, int) { GetFileInfoToGridInfo(false); });
    // Only the button number is passed on; the other three arguments are ignored.
    connect(g, &cGrid::MouseButton, this, [this](int button, int, int, int) { onGridMouse(button); });
    // A double click opens the item's properties, on the range tab from the Range column.
    connect(g, &cGrid::CellDoubleClick, this, [this](int, int column) {
        // A double click in the ColRange column opens the Range tab; any other column opens the
        // dialog on its default tab.
        ShowItemProperties(column == ColRange ? QStringLiteral("Range") : QString());
    });
    // Keys: Delete takes the selected rows out while the list has the focus; F2 renames the
    // open list from anywhere in the window.
    auto* del = new QAction(QStringLiteral("Remove"), g);
    del->setObjectName(QStringLiteral("actDeleteRows"));
    del->setShortcut(QKeySequence::Delete);
    // The action belongs to the grid and is added to it, and it runs the same "Remove" key as the
    // menu item, so it ends in RemoveSelectedItems.
    del->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(del, &QAction::triggered, this, [this] { m_cMenu_Click(QStringLiteral("Remove")); });
    g->addAction(del);
    // F2 is added to the window itself with the default shortcut context, and its key reaches the
    // lists panel's RunCommand through m_cMenu_Click.
    auto* rename = new QAction(QStringLiteral("Rename Items List"), this);
    rename->setObjectName(QStringLiteral("actRenameList"));
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    connect(rename, &QAction::triggered, this,
            [this] { m_cMenu_Click(QStringLiteral("Rename Items List")); });
    addAction(rename);
    connect(g, &cGrid::FilesDropped, this, [this](const QStringList& files) {
        // Ordinary, non-empty files only: a dropped folder adds nothing.
        QStringList keep;
        for (const QString& f : files) {
            const QFileInfo fi(f);
            if (fi.isFile() && fi.size() > 0) keep << fi.absoluteFilePath();
        }
        // AddVideoFilesToList returns at once when nothing was kept.
        AddVideoFilesToList(keep);
    });
    // The empty-list panel lets drops through to the grid under it.
}

// The panel is a four-column grid. Row 0 holds the list toolbar across all columns. Rows 1 and 2
// hold the destination and the scenario, each as a label, a wide field, a button and a link. Row 3
// holds the command buttons with the tools toolbar. Only column 1 stretches, so the two combo
// boxes take any added width.
QWidget* frmMain::buildBottomPanel() {
    auto* pic = new QWidget(this);
    pic->setObjectName(QStringLiteral("picButtom"));
    auto* lay = new QGridLayout(pic);
    lay->setContentsMargins(0, 2, 0, 2);
    lay->setHorizontalSpacing(6);
    lay->setVerticalSpacing(4);

    m_tlbrList = new QToolBar(QStringLiteral("tlbrList"), pic);
    m_tlbrList->setObjectName(QStringLiteral("tlbrList"));
    m_tlbrList->setIconSize(QSize(16, 16));
    // Each list toolbar action carries its command key as data and is named "tlbrList" plus the
    // key without blanks, so "Move To First" becomes "tlbrListMoveToFirst". The image number picks
    // from ListsMenuImage, with the same numbers the files list pop-up uses for the same keys.
    auto tool = [&](const QString& key, const QString& tip, int image) {
        QAction* a = m_tlbrList->addAction(ListsMenuImage(image), tip);
        a->setToolTip(tip);
        a->setData(key);
        // The key is copied first because remove() changes the string it is called on.
        a->setObjectName(QStringLiteral("tlbrList") + QString(key).remove(QLatin1Char(' ')));
        connect(a, &QAction::triggered, this, [this, key] { m_cMenu_Click(key); });
    };
    // "AddFromLocal" opens the file dialog directly, never the add menu that "AddFile" can open.
    tool(QStringLiteral("AddFromLocal"), QStringLiteral("Add File(s)"), 2);
    m_tlbrList->addSeparator();
    tool(QStringLiteral("MarkUnmark All"), QStringLiteral("Mark/Unmark All"), 74);
    m_tlbrList->addSeparator();
    tool(QStringLiteral("Move Up"), QStringLiteral("Move Item Up"), 0);
    tool(QStringLiteral("Move Down"), QStringLiteral("Move Item Down"), 1);
    m_tlbrList->addSeparator();
    tool(QStringLiteral("Move To First"), QStringLiteral("Move Item To First"), 80);
    tool(QStringLiteral("Move To Last"), QStringLiteral("Move Item To Last"), 81);
    m_tlbrList->addSeparator();
    tool(QStringLiteral("Rename Item"), QStringLiteral("Edit Item"), 32);
    m_tlbrList->addSeparator();
    // Play opens the item outside the window through PlayerPanel::OpenInExternalPlayer, not in the
    // panel's player.
    tool(QStringLiteral("Play"), QStringLiteral("Play Item"), 38);
    lay->addWidget(m_tlbrList, 0, 0, 1, 4);

    lay->addWidget(new QLabel(QStringLiteral("Destination:"), pic), 1, 0);
    m_txtToPath = new QComboBox(pic);
    m_txtToPath->setObjectName(QStringLiteral("txtToPath"));
    // The combo is editable, so the destination can be typed or chosen from its history. The
    // converter, joiner and splitter commands settle the typed text into that history first.
    m_txtToPath->setEditable(true);
    m_txtToPath->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lay->addWidget(m_txtToPath, 1, 1);
    auto* selectPath = new QPushButton(QStringLiteral("..."), pic);
    selectPath->setObjectName(QStringLiteral("cmdSelectPath"));
    selectPath->setToolTip(QStringLiteral("Select a new directory"));
    selectPath->setFixedWidth(32);
    // The "..." button and the link both work on the combo itself: one picks a folder into it, the
    // other opens the folder it names.
    connect(selectPath, &QPushButton::clicked, this, [this] { SelectDestinationFolder(m_txtToPath, this); });
    lay->addWidget(selectPath, 1, 2);
    auto* openDest = new LinkLabel(QStringLiteral("Open destination folder"), pic);
    openDest->setObjectName(QStringLiteral("lblOpenDestinationDestinationFolder"));
    connect(openDest, &LinkLabel::clicked, this, [this] { OpenDestinationFolder(m_txtToPath); });
    lay->addWidget(openDest, 1, 3);
    m_links << openDest;

    lay->addWidget(new QLabel(QStringLiteral("Converting Scenario:"), pic), 2, 0);
    m_cboScens = new QComboBox(pic);
    m_cboScens->setObjectName(QStringLiteral("cboScens"));
    m_cboScens->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lay->addWidget(m_cboScens, 2, 1);
    m_cmdEditScen = new QPushButton(QStringLiteral("Edit"), pic);
    m_cmdEditScen->setObjectName(QStringLiteral("cmdEditScen"));
    m_cmdEditScen->setToolTip(QStringLiteral("Converting scenario editor"));
    // The Edit button and the Scenario Properties link open the same scenario editor.
    connect(m_cmdEditScen, &QPushButton::clicked, this, &frmMain::OpenScenarioEditor);
    lay->addWidget(m_cmdEditScen, 2, 2);
    auto* scenInfo = new LinkLabel(QStringLiteral("Scenario Properties"), pic);
    scenInfo->setObjectName(QStringLiteral("lblScenInfo"));
    connect(scenInfo, &LinkLabel::clicked, this, &frmMain::OpenScenarioEditor);
    lay->addWidget(scenInfo, 2, 3);
    m_links << scenInfo;

    auto* buttons = new QHBoxLayout;
    // Convert is bold and has the converter tool's icon. Its click goes straight to
    // cmdConvert_Click, not through m_cMenu_Click.
    m_cmdConvert = new QPushButton(QStringLiteral("Convert"), pic);
    m_cmdConvert->setObjectName(QStringLiteral("cmdConvert"));
    m_cmdConvert->setToolTip(QStringLiteral("Convert the video list to selected scenario"));
    QFont bf = m_cmdConvert->font();
    bf.setBold(true);
    m_cmdConvert->setFont(bf);
    m_cmdConvert->setIcon(AppIcon(QStringLiteral("REPLACE2")));
    m_cmdConvert->setMinimumWidth(110);
    connect(m_cmdConvert, &QPushButton::clicked, this, &frmMain::cmdConvert_Click);
    m_cmdAbort = new QPushButton(QStringLiteral("Abort"), pic);
    m_cmdAbort->setObjectName(QStringLiteral("cmdAbort"));
    connect(m_cmdAbort, &QPushButton::clicked, this, &frmMain::cmdAbort_Click);
    m_cmdWizard = new QPushButton(QStringLiteral("Wizard"), pic);
    m_cmdWizard->setObjectName(QStringLiteral("cmdWizard"));
    // Wizard goes through the "Converter" key, so it settles the destination and checks the list
    // as the menu item does.
    connect(m_cmdWizard, &QPushButton::clicked, this, [this] { m_cMenu_Click(QStringLiteral("Converter")); });
    buttons->addWidget(m_cmdConvert);
    buttons->addWidget(m_cmdAbort);
    buttons->addWidget(m_cmdWizard);
    buttons->addStretch(1);
    m_cControlToolBar = new QToolBar(QStringLiteral("cControlToolBar"), pic);
    m_cControlToolBar->setObjectName(QStringLiteral("cControlToolBar"));
    m_cControlToolBar->setIconSize(QSize(26, 26));
    m_cControlToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // One button per tool whose switch is on, each followed by a separator. Under its icon a
    // caption reads on two lines, split at the blank nearest its middle, so that every tool
    // shows at the window's default width instead of the last ones behind the "»".
    const auto twoLines = [](const QString& caption) {
        // For each blank at index i, |2i - size| is twice its distance from the middle, kept in
        // integers. The smallest wins, and on a tie the earlier blank stays, because the test is
        // strict. "Audio CD Burner" (15 characters) has blanks at 5 and 8: 5 scores |10 - 15| = 5
        // and 8 scores |16 - 15| = 1, giving "Audio CD" over "Burner". A caption with no blank is
        // left on one line.
        int best = -1;
        for (int i = caption.indexOf(QLatin1Char(' ')); i >= 0; i = caption.indexOf(QLatin1Char(' '), i + 1))
            if (best < 0 || qAbs(2 * i - caption.size()) < qAbs(2 * best - caption.size())) best = i;
        return best < 0 ? caption : caption.left(best) + QLatin1Char('\n') + caption.mid(best + 1);
    };
    const auto addTool = [this, twoLines](const QIcon& icon, const QString& caption, const QString& tip,
                                          const QString& name, const QString& key) {
        // The action text keeps the one-line caption. Only the icon text, which these
        // text-under-icon buttons show, carries the line break. The tooltip is set separately.
        QAction* a = m_cControlToolBar->addAction(icon, caption);
        a->setIconText(twoLines(caption));
        a->setToolTip(tip);
        a->setObjectName(name);
        // Each button runs its key through m_cMenu_Click, the same path as that tool's Tools menu
        // item.
        connect(a, &QAction::triggered, this, [this, key] { m_cMenu_Click(key); });
        m_cControlToolBar->addSeparator();
    };
    // Each tool is added only when its edition switch is on. The order here is the toolbar's
    // order, which differs from the Tools menu's order.
    const EditionSwitches& e = Edition();
    if (IsOn(e.HasConverter))
        addTool(AppIcon(QStringLiteral("REPLACE2")), QStringLiteral("Video Convert"),
                QStringLiteral("Video Converter"), QStringLiteral("cControlToolBarConverter"),
                QStringLiteral("Converter"));
    if (IsOn(e.HasJoiner))
        addTool(AppIcon(QStringLiteral("REPLACE2")), QStringLiteral("Video Joiner"),
                QStringLiteral("Video Joiner"), QStringLiteral("cControlToolBarJoiner"),
                QStringLiteral("Joiner"));
    if (IsOn(e.HasSplitter))
        addTool(AppIcon(QStringLiteral("CUT")), QStringLiteral("Video Splitter"),
                QStringLiteral("Video Splitter"), QStringLiteral("cControlToolBarSplitter"),
                QStringLiteral("Splitter"));
    // The effects tool takes its icon from the effects window's image 19, as the effects menu
    // items do.
    if (IsOn(e.HasVideoEffects))
        addTool(gavs_frmMain::EffectImage(19), QStringLiteral("Video Effects"),
                QStringLiteral("Video Effects"), QStringLiteral("cControlToolBarVideoEffects"),
                QStringLiteral("Video Effects (AVS Creator)"));
    // Camera Capture and Audio Recorder use one string for caption, tooltip and key.
    if (IsOn(e.HasCameraCapture))
        addTool(AppIcon(QStringLiteral("camera")), QStringLiteral("Camera Capture"),
                QStringLiteral("Camera Capture"), QStringLiteral("cControlToolBarCameraCapture"),
                QStringLiteral("Camera Capture"));
    if (IsOn(e.HasAudioRecorder))
        addTool(AppIcon(QStringLiteral("MICROPHONE2")), QStringLiteral("Audio Recorder"),
                QStringLiteral("Audio Recorder"), QStringLiteral("cControlToolBarAudioRecorder"),
                QStringLiteral("Audio Recorder"));
    if (IsOn(e.HasAudioCdBurner))
        addTool(AppIcon(QStringLiteral("CD_MUSIC")), QStringLiteral("Audio CD Burner"),
                QStringLiteral("Audio CD Burner"), QStringLiteral("cControlToolBarAudioBurner"),
                QStringLiteral("Audio Burner"));
    // After the three buttons and the stretch, the tools toolbar sits at the right end of row 3.
    buttons->addWidget(m_cControlToolBar);
    lay->addLayout(buttons, 3, 0, 1, 4);
    lay->setColumnStretch(1, 1);
    return pic;
}

} // namespace rb::gui
