#include "frmMain.h"

#include "core/burn/BurnRun.h"
#include "core/burn/cAudioBurner.h"
#include "core/convert/BatchRun.h"
#include "core/convert/cVideoPort.h"
#include "core/files/FileHelpers.h"
#include "core/lists/ListRunItems.h"
#include "core/scenarios/mdlScens.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/PathHistory.h"
#include "core/settings/Prompt.h"
#include "core/settings/StartupRules.h"
#include "core/split/SplitRun.h"
#include "core/text/TextHelpers.h"
#include "frmAbout2.h"
#include "frmHelp.h"
#include "gui/effects/gavs_frmMain.h"
#include "frmNotes.h"
#include "frmOptions.h"
#include "g_frmSplash.h"
#include "gui/burn/g_frmVideoCDBurner.h"
#include "gui/capture/g_frmCamera.h"
#include "gui/capture/g_frmMicRecorder.h"
#include "gui/convert/g_frmVideoConverter.h"
#include "core/join/JoinRun.h"
#include "gui/join/g_frmVideoJoiner.h"
#include "gui/lists/ListImages.h"
#include "gui/lists/ListsPanel.h"
#include "gui/lists/cGrid.h"
#include "gui/lists/frmItemProperties.h"
#include "gui/lists/frmStat.h"
#include "gui/play/PlayerPanel.h"
#include "gui/scenarios/ScensCombo.h"
#include "gui/scenarios/frmConvertProperites.h"
#include "gui/split/g_frmVideoSplitter.h"
#include "gui/widgets/AppIcons.h"
#include "gui/widgets/CommDialog.h"
#include "gui/widgets/LinkLabel.h"
#include "gui/widgets/PathHistoryCombo.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QEventLoop>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace rb::gui {

bool AppExiting = false;

namespace {

const char* const kInfoNames[] = {"File Name",        "Total Time",    "File Size", "Video Codec",
                                  "Video Resolution", "Video FPS",     "Bitrate",   "Audio Codec",
                                  "Audio Sample",     "Audio Bitrate", "Item"};

} // namespace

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

cGrid* frmMain::grid() const { return m_lists->grid(); }

QMenu* frmMain::popup(const QString& name) const { return m_popups.value(name); }

QAction* frmMain::action(const QString& key) const { return m_actions.value(key); }

QAction* frmMain::addCommand(QMenu* menu, const QString& caption, const QString& key, int icon) {
    QAction* a = menu->addAction(caption);
    a->setData(key);
    a->setObjectName(QStringLiteral("mnu") + QString(key).remove(QLatin1Char(' ')));
    if (icon >= 0) a->setIcon(ListsMenuImage(icon));
    a->setProperty("imageNumber", icon);
    connect(a, &QAction::triggered, this, [this, key] { m_cMenu_Click(key); });
    if (!m_actions.contains(key)) m_actions.insert(key, a);
    return a;
}

void frmMain::buildMenus() {
    const EditionSwitches& e = Edition();
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    addCommand(file, QStringLiteral("&Add") + QString(7, QLatin1Char(' ')), QStringLiteral("AddFile"), 2)
        ->setShortcut(QKeySequence::Open);
    addCommand(file, QStringLiteral("&Remove"), QStringLiteral("Remove"), 3);
    file->addSeparator();
    addCommand(file, QStringLiteral("&Exit") + QString(7, QLatin1Char(' ')), QStringLiteral("Exit"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    addCommand(edit, QStringLiteral("&Convert"), QStringLiteral("mnuConvert"), 16);
    edit->addSeparator();
    addCommand(edit, QStringLiteral("&Info"), QStringLiteral("Edit"));
    addCommand(edit, QStringLiteral("&Range"), QStringLiteral("Range"));

    QMenu* tools = menuBar()->addMenu(QStringLiteral("Tools"));
    m_toolsMenu = tools;
    if (IsOn(e.HasConverter)) {
        addCommand(tools, QStringLiteral("Converter"), QStringLiteral("Converter"), 7);
        tools->addSeparator();
    }
    if (IsOn(e.HasAudioRecorder))
        addCommand(tools, QStringLiteral("Audio Recorder"), QStringLiteral("Audio Recorder"), 20);
    // The images of these three are not among the menu images: they show the tools
    // toolbar's icons.
    if (IsOn(e.HasCameraCapture))
        addCommand(tools, QStringLiteral("Camera Capture"), QStringLiteral("Camera Capture"), 21)
            ->setIcon(AppIcon(QStringLiteral("camera")));
    if (IsOn(e.HasAudioCdBurner))
        addCommand(tools, QStringLiteral("Audio CD Burner"), QStringLiteral("Audio Burner"), 66)
            ->setIcon(AppIcon(QStringLiteral("CD_MUSIC")));
    if (IsOn(e.HasJoiner))
        addCommand(tools, QStringLiteral("Joiner"), QStringLiteral("Joiner"), 64)
            ->setIcon(AppIcon(QStringLiteral("REPLACE2")));
    if (IsOn(e.HasSplitter)) {
        addCommand(tools, QStringLiteral("Splitter"), QStringLiteral("Splitter"), 23);
        tools->addSeparator();
    }
    if (IsOn(e.HasVideoEffects)) {
        tools->addSeparator();
        addCommand(tools, QStringLiteral("Video Effects (AVS Creator)"), QStringLiteral("Video Effects (AVS Creator)"), 19)
            ->setIcon(gavs_frmMain::EffectImage(19));
        tools->addSeparator();
    }
    if (IsOn(e.HasNotes)) addCommand(tools, QStringLiteral("Notes"), QStringLiteral("Notes"), 8);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    m_mnuDisplayPlayer = view->addAction(QStringLiteral("Display player"));
    m_mnuDisplayPlayer->setObjectName(QStringLiteral("mnuDisplayPlayer"));
    m_mnuDisplayPlayer->setCheckable(true);
    connect(m_mnuDisplayPlayer, &QAction::triggered, this, &frmMain::SetDisplayPlayer);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    addCommand(options, QStringLiteral("&General"), QStringLiteral("General"), 7);
    options->addSeparator();
    addCommand(options, QStringLiteral("&Events"), QStringLiteral("Events"), 8);
    addCommand(options, QStringLiteral("&Destination"), QStringLiteral("Destination"), 12);
    options->addSeparator();
    addCommand(options, QStringLiteral("&View"), QStringLiteral("View"), 10);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    m_helpMenu = help;
    addCommand(help, QStringLiteral("Help Topics") + QString(5, QLatin1Char(' ')), QStringLiteral("HelpTopic"), 12);
    addCommand(help, QStringLiteral("Support"), QStringLiteral("Support"));
    help->addSeparator();
    addCommand(help, QStringLiteral("&About"), QStringLiteral("About"), 22);

    // Pop-ups. The effects items of the item's edit menu come with the effects window.
    auto* itemEdit = new QMenu(this);
    itemEdit->setObjectName(QStringLiteral("mnuItemEdit"));
    addCommand(itemEdit, QStringLiteral("Information"), QStringLiteral("Information"), 24);
    itemEdit->addSeparator();
    addCommand(itemEdit, QStringLiteral("Range To Convert"), QStringLiteral("Range To Convert"), 23);
    addCommand(itemEdit, QStringLiteral("IDv Tags"), QStringLiteral("IDv Tags"), 14);
    if (IsOn(e.HasVideoEffects)) {
        QAction* line = itemEdit->addSeparator();
        line->setObjectName(QStringLiteral("mnuEditEffectsLine"));
        m_actions.insert(QStringLiteral("Edit Effects Line"), line);
        addCommand(itemEdit, QStringLiteral("Edit Effects"), QStringLiteral("Edit Effects"), 19)
            ->setIcon(gavs_frmMain::EffectImage(19));
    }
    // Its drop-down arrow opens it only over items.
    connect(itemEdit, &QMenu::aboutToShow, this, [this, itemEdit] {
        if (grid()->RowCount() == 0) QTimer::singleShot(0, itemEdit, &QMenu::close);
    });
    m_popups.insert(QStringLiteral("mnuItemEdit"), itemEdit);

    auto* removeAll = new QMenu(this);
    removeAll->setObjectName(QStringLiteral("mnuRemoveAll"));
    addCommand(removeAll, QStringLiteral("Remove All"), QStringLiteral("Remove All"), 27);
    m_popups.insert(QStringLiteral("mnuRemoveAll"), removeAll);

    auto* addMenu = new QMenu(this);
    addMenu->setObjectName(QStringLiteral("mnuAddMenu"));
    addCommand(addMenu, QStringLiteral("Add from Local..."), QStringLiteral("AddFromLocal"), 4);
    addMenu->addSeparator();
    if (IsOn(e.HasAudioRecorder))
        addCommand(addMenu, QStringLiteral("Add from Microphone"), QStringLiteral("AddFromMic"), 20);
    if (IsOn(e.HasCameraCapture))
        addCommand(addMenu, QStringLiteral("Add from Camera"), QStringLiteral("AddFromCamera"), 21);
    if (IsOn(e.HasVideoEffects)) {
        QAction* line = addMenu->addSeparator();
        line->setObjectName(QStringLiteral("mnuAddWithEffectsLine"));
        addCommand(addMenu, QStringLiteral("Add with Effects"), QStringLiteral("AddWithEffects"), 19)
            ->setIcon(gavs_frmMain::EffectImage(19));
    }
    m_popups.insert(QStringLiteral("mnuAddMenu"), addMenu);

    auto* filesList = new QMenu(this);
    filesList->setObjectName(QStringLiteral("mnuFilesList"));
    addCommand(filesList, QStringLiteral("Play"), QStringLiteral("Play"), 38);
    filesList->addSeparator();
    addCommand(filesList, QStringLiteral("Mark/Unmark All"), QStringLiteral("MarkUnmark All"), 74);
    filesList->addSeparator();
    addCommand(filesList, QStringLiteral("Move Up"), QStringLiteral("Move Up"), 0);
    addCommand(filesList, QStringLiteral("Move Down"), QStringLiteral("Move Down"), 1);
    filesList->addSeparator();
    addCommand(filesList, QStringLiteral("Move To First"), QStringLiteral("Move To First"), 80);
    addCommand(filesList, QStringLiteral("Move To Last"), QStringLiteral("Move To Last"), 81);
    filesList->addSeparator();
    addCommand(filesList, QStringLiteral("Edit"), QStringLiteral("Rename Item"), 32);
    m_popups.insert(QStringLiteral("mnuFilesList"), filesList);

    auto* projects = new QMenu(this);
    projects->setObjectName(QStringLiteral("mnuProjects"));
    addCommand(projects, QStringLiteral("New Items List"), QStringLiteral("New Items List"), 48);
    addCommand(projects, QStringLiteral("Rename Items List"), QStringLiteral("Rename Items List"), 49);
    addCommand(projects, QStringLiteral("Remove Items List"), QStringLiteral("Remove Items List"), 50);
    projects->addSeparator();
    addCommand(projects, QStringLiteral("Items List Properties"), QStringLiteral("Items List Properties"), 51);
    addCommand(projects, QStringLiteral("Open Destination Folder"), QStringLiteral("Open Destination Folder"), 4);
    m_popups.insert(QStringLiteral("mnuProjects"), projects);
}

void frmMain::buildTopToolbar() {
    const bool compact = IsOn(Edition().CompactTopToolbar);
    const QString tail = compact ? QString() : QStringLiteral("   ");
    m_tlbrTop = new QToolBar(QStringLiteral("tlbrTop"), this);
    m_tlbrTop->setObjectName(QStringLiteral("tlbrTop"));
    m_tlbrTop->setMovable(false);
    m_tlbrTop->setIconSize(QSize(compact ? 22 : 28, compact ? 22 : 28));
    m_tlbrTop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto button = [&](const QString& key, const QString& caption, const QIcon& icon, const QString& tip, QMenu* menu) {
        auto* b = new QToolButton(m_tlbrTop);
        b->setObjectName(QStringLiteral("tlbrTop") + key);
        b->setText(caption + tail);
        b->setIcon(icon);
        b->setToolTip(tip);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        if (menu) {
            b->setMenu(menu);
            b->setPopupMode(QToolButton::MenuButtonPopup);
        }
        connect(b, &QToolButton::clicked, this, [this, key, b] {
            if (key == QLatin1String("Add")) {
                if (g_Options.General.bOpenAddMenu) b->showMenu();
                else m_cMenu_Click(QStringLiteral("AddFromLocal"));
            } else if (key == QLatin1String("Edit")) {
                showItemEditMenu();
            } else if (key == QLatin1String("Remove")) {
                RemoveSelectedItems();
            } else if (key == QLatin1String("Tools") || key == QLatin1String("Help")) {
                b->showMenu();
            } else if (key == QLatin1String("Options")) {
                ShowOptions(QStringLiteral("General"));
            } else if (key == QLatin1String("Notes")) {
                ShowNotes();
            }
            afterTopClick();
        });
        m_tlbrTop->addWidget(b);
        return b;
    };
    button(QStringLiteral("Add"), QStringLiteral("   Add"), ListsMenuImage(2), QStringLiteral("Add Files"),
           m_popups.value(QStringLiteral("mnuAddMenu")));
    m_cmdTopEdit = button(QStringLiteral("Edit"), QStringLiteral("   Edit"), ListsMenuImage(32), QStringLiteral("Edit"),
                          m_popups.value(QStringLiteral("mnuItemEdit")));
    button(QStringLiteral("Remove"), QStringLiteral("   Remove"), ListsMenuImage(3), QStringLiteral("Remove"),
           m_popups.value(QStringLiteral("mnuRemoveAll")));
    m_tlbrTop->addSeparator();
    button(QStringLiteral("Tools"), QStringLiteral("   Tools"), AppIcon(QStringLiteral("GEARS")), QStringLiteral("Additional Tools"),
           m_toolsMenu);
    m_tlbrTop->addSeparator();
    if (IsOn(Edition().HasNotes)) {
        button(QStringLiteral("Notes"), QStringLiteral("   Notes"), AppIcon(QStringLiteral("DOCUMENT_PULSE")),
               QStringLiteral("General Notes"), nullptr);
        m_tlbrTop->addSeparator();
    }
    button(QStringLiteral("Options"), QStringLiteral("   Options"), AppIcon(QStringLiteral("COLORS")), QStringLiteral("Options"), nullptr);
    m_tlbrTop->addSeparator();
    button(QStringLiteral("Help"), QStringLiteral("   Help"), ListsMenuImage(12), QStringLiteral("Help"),
           m_helpMenu);
    addToolBar(Qt::TopToolBarArea, m_tlbrTop);
}

void frmMain::buildLayout() {
    auto* central = new QWidget(this);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(6, 4, 6, 2);
    lay->setSpacing(4);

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
    m_playerSplit->setChildrenCollapsible(false);
    m_player = new PlayerPanel(m_playerSplit);
    m_player->setItemSource([this] { return currentSource(); }, [this] { return grid()->RowCount() > 0; });
    m_playerSplit->addWidget(m_player);
    m_cGridInfo = new QTableWidget(11, 2, m_playerSplit);
    m_cGridInfo->setObjectName(QStringLiteral("cGridInfo"));
    m_cGridInfo->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_cGridInfo->verticalHeader()->hide();
    m_cGridInfo->verticalHeader()->setDefaultSectionSize(20);
    m_cGridInfo->setColumnWidth(0, 110);
    m_cGridInfo->horizontalHeader()->setStretchLastSection(true);
    m_cGridInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_cGridInfo->setSelectionMode(QAbstractItemView::NoSelection);
    m_cGridInfo->setFocusPolicy(Qt::NoFocus);
    for (int r = 0; r < 11; ++r) {
        m_cGridInfo->setItem(r, 0, new QTableWidgetItem(QString::fromLatin1(kInfoNames[r])));
        m_cGridInfo->setItem(r, 1, new QTableWidgetItem());
    }
    m_playerSplit->addWidget(m_cGridInfo);
    // The player keeps its height as the window grows; the grid takes the rest.
    m_playerSplit->setStretchFactor(0, 0);
    m_playerSplit->setStretchFactor(1, 1);
    ctlLay->addWidget(m_playerSplit, 1);
    auto* moreInfo = new LinkLabel(QStringLiteral("More information..."), picControl);
    moreInfo->setObjectName(QStringLiteral("lblMoreInformation"));
    connect(moreInfo, &LinkLabel::clicked, this, [this] { ShowItemProperties(QStringLiteral("Information")); });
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
        m_status[i] = new QLabel(this);
        m_status[i]->setObjectName(QStringLiteral("cStatusBar1Panel%1").arg(i + 1));
        statusBar()->addWidget(m_status[i], i == 2 ? 1 : 0);
    }
    m_status[0]->setMinimumWidth(150);
    m_status[1]->setMinimumWidth(300);
    statusBar()->addPermanentWidget(m_lists->statusProgressBar());
    m_status[2]->setText(QStringLiteral("Ready."));

    cGrid* g = grid();
    connect(m_lists, &ListsPanel::ListLoaded, this, [this] {
        DisplayGridInfoStatusBar();
        GetFileInfoToGridInfo(true);
    });
    connect(m_lists, &ListsPanel::GridCleared, this, [this] {
        DisplayGridInfoStatusBar();
        GetFileInfoToGridInfo(true);
    });
    connect(g, &cGrid::SelectionChanged, this, [this](int, int) { GetFileInfoToGridInfo(false); });
    connect(g, &cGrid::MouseButton, this, [this](int button, int, int, int) { onGridMouse(button); });
    // A double click opens the item's properties, on the range tab from the Range column.
    connect(g, &cGrid::CellDoubleClick, this, [this](int, int column) {
        ShowItemProperties(column == ColRange ? QStringLiteral("Range") : QString());
    });
    // Keys: Delete takes the selected rows out while the list has the focus; F2 renames the
    // open list from anywhere in the window.
    auto* del = new QAction(QStringLiteral("Remove"), g);
    del->setObjectName(QStringLiteral("actDeleteRows"));
    del->setShortcut(QKeySequence::Delete);
    del->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(del, &QAction::triggered, this, [this] { m_cMenu_Click(QStringLiteral("Remove")); });
    g->addAction(del);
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
        AddVideoFilesToList(keep);
    });
    // The empty-list panel lets drops through to the grid under it.
}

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
    auto tool = [&](const QString& key, const QString& tip, int image) {
        QAction* a = m_tlbrList->addAction(ListsMenuImage(image), tip);
        a->setToolTip(tip);
        a->setData(key);
        a->setObjectName(QStringLiteral("tlbrList") + QString(key).remove(QLatin1Char(' ')));
        connect(a, &QAction::triggered, this, [this, key] { m_cMenu_Click(key); });
    };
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
    tool(QStringLiteral("Play"), QStringLiteral("Play Item"), 38);
    lay->addWidget(m_tlbrList, 0, 0, 1, 4);

    lay->addWidget(new QLabel(QStringLiteral("Destination:"), pic), 1, 0);
    m_txtToPath = new QComboBox(pic);
    m_txtToPath->setObjectName(QStringLiteral("txtToPath"));
    m_txtToPath->setEditable(true);
    m_txtToPath->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lay->addWidget(m_txtToPath, 1, 1);
    auto* selectPath = new QPushButton(QStringLiteral("..."), pic);
    selectPath->setObjectName(QStringLiteral("cmdSelectPath"));
    selectPath->setToolTip(QStringLiteral("Select a new directory"));
    selectPath->setFixedWidth(32);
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
    connect(m_cmdEditScen, &QPushButton::clicked, this, &frmMain::OpenScenarioEditor);
    lay->addWidget(m_cmdEditScen, 2, 2);
    auto* scenInfo = new LinkLabel(QStringLiteral("Scenario Properties"), pic);
    scenInfo->setObjectName(QStringLiteral("lblScenInfo"));
    connect(scenInfo, &LinkLabel::clicked, this, &frmMain::OpenScenarioEditor);
    lay->addWidget(scenInfo, 2, 3);
    m_links << scenInfo;

    auto* buttons = new QHBoxLayout;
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
        int best = -1;
        for (int i = caption.indexOf(QLatin1Char(' ')); i >= 0; i = caption.indexOf(QLatin1Char(' '), i + 1))
            if (best < 0 || qAbs(2 * i - caption.size()) < qAbs(2 * best - caption.size())) best = i;
        return best < 0 ? caption : caption.left(best) + QLatin1Char('\n') + caption.mid(best + 1);
    };
    const auto addTool = [this, twoLines](const QIcon& icon, const QString& caption, const QString& tip,
                                          const QString& name, const QString& key) {
        QAction* a = m_cControlToolBar->addAction(icon, caption);
        a->setIconText(twoLines(caption));
        a->setToolTip(tip);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, key] { m_cMenu_Click(key); });
        m_cControlToolBar->addSeparator();
    };
    const EditionSwitches& e = Edition();
    if (IsOn(e.HasConverter))
        addTool(AppIcon(QStringLiteral("REPLACE2")), QStringLiteral("Video Convert"), QStringLiteral("Video Converter"),
                QStringLiteral("cControlToolBarConverter"), QStringLiteral("Converter"));
    if (IsOn(e.HasJoiner))
        addTool(AppIcon(QStringLiteral("REPLACE2")), QStringLiteral("Video Joiner"), QStringLiteral("Video Joiner"),
                QStringLiteral("cControlToolBarJoiner"), QStringLiteral("Joiner"));
    if (IsOn(e.HasSplitter))
        addTool(AppIcon(QStringLiteral("CUT")), QStringLiteral("Video Splitter"), QStringLiteral("Video Splitter"),
                QStringLiteral("cControlToolBarSplitter"), QStringLiteral("Splitter"));
    if (IsOn(e.HasVideoEffects))
        addTool(gavs_frmMain::EffectImage(19), QStringLiteral("Video Effects"), QStringLiteral("Video Effects"),
                QStringLiteral("cControlToolBarVideoEffects"), QStringLiteral("Video Effects (AVS Creator)"));
    if (IsOn(e.HasCameraCapture))
        addTool(AppIcon(QStringLiteral("camera")), QStringLiteral("Camera Capture"), QStringLiteral("Camera Capture"),
                QStringLiteral("cControlToolBarCameraCapture"), QStringLiteral("Camera Capture"));
    if (IsOn(e.HasAudioRecorder))
        addTool(AppIcon(QStringLiteral("MICROPHONE2")), QStringLiteral("Audio Recorder"),
                QStringLiteral("Audio Recorder"), QStringLiteral("cControlToolBarAudioRecorder"),
                QStringLiteral("Audio Recorder"));
    if (IsOn(e.HasAudioCdBurner))
        addTool(AppIcon(QStringLiteral("CD_MUSIC")), QStringLiteral("Audio CD Burner"), QStringLiteral("Audio CD Burner"),
                QStringLiteral("cControlToolBarAudioBurner"), QStringLiteral("Audio Burner"));
    buttons->addWidget(m_cControlToolBar);
    lay->addLayout(buttons, 3, 0, 1, 4);
    lay->setColumnStretch(1, 1);
    return pic;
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
    for (LinkLabel* l : m_links) l->setLinkColor(g_Options.View.lAppColor == 0 ? QColor(Qt::blue) : app);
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

void frmMain::SetDisplayPlayer(bool on) {
    g_Options.View.bDisplayPlayer = on;
    if (!on) m_player->PlayStop();
    m_player->setVisible(on);
    m_mnuDisplayPlayer->setChecked(on);
    // One save at a time: a choice made meanwhile is stored when it ends, so that the store
    // ends with the last one.
    if (m_displayPlayerSaving) return;
    m_displayPlayerSaving = true;
    auto result = std::make_shared<StoreResult>(StoreResult::Failed);
    QThread* worker = QThread::create([on, result] { *result = SaveDisplayPlayer(on); });
    connect(worker, &QThread::finished, this, [this, on, result] {
        m_displayPlayerSaving = false;
        // The player stays as chosen for this session; the user learns it was not kept.
        if (*result != StoreResult::Written)
            MsgBox(SettingsNotSavedMessage(*result));
        else if (on != g_Options.View.bDisplayPlayer)
            SetDisplayPlayer(g_Options.View.bDisplayPlayer);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void frmMain::resizeEvent(QResizeEvent* ev) {
    QMainWindow::resizeEvent(ev);
    // A window lower than 6000 twips has no room for the empty-list panel.
    m_lists->SetEmptyMessageAllowed(PixelsToTwips(height()) >= 6000);
}

int frmMain::totalSeconds() const {
    int total = 0;
    for (int r = 1; r <= grid()->RowCount(); ++r) total += TimeTextToSeconds(grid()->CellText(r, QStringLiteral("Time")));
    return total;
}

QString frmMain::TotalTimeText() const {
    QString text = SecondsAsTimeString(totalSeconds());
    // The status bar shows the hours with two digits at least: 01:02:05, 10:00:00.
    if (text.size() < 8) text.prepend(QLatin1Char('0'));
    return text;
}

void frmMain::DisplayGridInfoStatusBar() {
    m_status[0]->setText(QString::number(grid()->RowCount()) + QStringLiteral(" Items."));
    m_status[1]->setText(QStringLiteral("Total Time Length: ") + TotalTimeText());
}

QString frmMain::statusText(int panel) const { return panel >= 1 && panel <= 3 ? m_status[panel - 1]->text() : QString(); }

void frmMain::GetFileInfoToGridInfo(bool bDoItAnyWay) {
    cGrid* g = grid();
    const int row = g->CurrentRow();
    const QString file = row >= 1 ? g->CellText(row, QStringLiteral("File")) : QString();
    if (!bDoItAnyWay && row == m_infoRow && file == m_infoFile && row >= 1) return;
    m_infoRow = row;
    m_infoFile = file;
    for (int r = 0; r < 11; ++r) m_cGridInfo->item(r, 1)->setText(QString());
    if (row < 1 || g->RowCount() == 0) return;
    const char* keys[] = {"File", "Time", "Size", "COL_FILEPROP_VIDEO_CODEC", "COL_FILEPROP_VIDEO_RESOLUTION",
                          "COL_FILEPROP_VIDEO_FPS", "COL_FILEPROP_VIDEO_BITRATE", "COL_FILEPROP_VIDEO_AUDIO_CODEC",
                          "COL_FILEPROP_VIDEO_AUDIO_SAMPLE", "COL_FILEPROP_VIDEO_AUDIO_BITRATE"};
    for (int r = 0; r < 10; ++r) m_cGridInfo->item(r, 1)->setText(g->CellText(row, QString::fromLatin1(keys[r])));
    m_cGridInfo->item(10, 1)->setText(QString::number(row));
}

void frmMain::afterTopClick() {
    DisplayGridInfoStatusBar();
    QGuiApplication::restoreOverrideCursor();
}

void frmMain::showItemEditMenu() {
    if (grid()->RowCount() == 0) return;
    QMenu* menu = m_popups.value(QStringLiteral("mnuItemEdit"));
    // The effects items only for an effects script.
    const int row = grid()->CurrentRow();
    const bool script = IsOn(Edition().HasVideoEffects) && row >= 1 &&
                        grid()->CellText(row, ColumnKey::File).endsWith(QLatin1String(".avs"));
    for (const char* key : {"Edit Effects Line", "Edit Effects"})
        if (QAction* a = m_actions.value(QLatin1String(key))) a->setVisible(script);
    const QPoint at = m_cmdTopEdit && m_cmdTopEdit->isVisible()
                          ? m_cmdTopEdit->mapToGlobal(QPoint(0, m_cmdTopEdit->height()))
                          : QCursor::pos();
    menu->popup(at);
}

QString frmMain::currentSource() const {
    const int row = grid()->CurrentRow();
    return row >= 1 ? grid()->CellText(row, ColumnKey::COL_SOURCE) : QString();
}

void frmMain::PlayStart() { m_player->PlayStart(); }

void frmMain::PlayPause() { m_player->PlayPause(); }

void frmMain::PlayStop() { m_player->PlayStop(); }

void frmMain::ShowItemProperties(const QString& tab) {
    cGrid* g = grid();
    if (g->RowCount() == 0) return;
    if (g->CurrentRow() < 1) g->SetCurrentRow(1);
    frmItemProperties dlg(g, [this] { return m_lists->SaveGridToFile(); }, this);
    if (!tab.isEmpty()) dlg.SelectTab(tab);
    dlg.exec();
    DisplayGridInfoStatusBar();
    GetFileInfoToGridInfo(true);
}

bool frmMain::CheckListNotEmpty() {
    if (grid()->RowCount() > 0) return true;
    MsgBox(QStringLiteral("The video files list is empty.") + QString(48, QLatin1Char(' ')));
    AddLocalFiles();
    return grid()->RowCount() > 0;
}

void frmMain::m_cMenu_Click(const QString& key) {
    cGrid* g = grid();
    if (key == QLatin1String("AddFile") || key == QLatin1String("RCAdd")) {
        if (g_Options.General.bOpenAddMenu) m_popups.value(QStringLiteral("mnuAddMenu"))->popup(QCursor::pos());
        else AddLocalFiles();
    } else if (key == QLatin1String("Remove") || key == QLatin1String("RCRemove")) {
        RemoveSelectedItems();
    } else if (key == QLatin1String("Exit")) {
        close();
    } else if (key == QLatin1String("AddFromLocal")) {
        AddLocalFiles();
    } else if (key == QLatin1String("Remove All")) {
        if (g->RowCount() == 0) return;
        if (Ask(QStringLiteral("Remove all the items from the list?") + QString(43, QLatin1Char(' ')), PromptButtons::YesNo) !=
            PromptAnswer::Yes)
            return;
        if (!m_player->g_sVideoFileToPlay().isEmpty()) PlayStop();
        g->ClearAll();
        m_lists->SaveGridToFile();
        DisplayGridInfoStatusBar();
        GetFileInfoToGridInfo(true);
        m_lists->RefreshEmptyMessage();
    } else if (key == QLatin1String("Edit") || key == QLatin1String("RCInformation")) {
        showItemEditMenu();
    } else if (key == QLatin1String("Information")) {
        ShowItemProperties();
    } else if (key == QLatin1String("Range To Convert") || key == QLatin1String("RCRange to convert")) {
        ShowItemProperties(QStringLiteral("Range"));
    } else if (key == QLatin1String("IDv Tags")) {
        ShowItemProperties(QStringLiteral("IDv Tags"));
    } else if (key == QLatin1String("Range")) {
        if (g->RowCount() > 0) ShowItemProperties();
    } else if (key == QLatin1String("Rename Item")) {
        if (g->RowCount() == 0) return;
        SetOnTop(this, false);
        // As a double click on the current cell.
        ShowItemProperties(g->CurrentColumn() == ColRange ? QStringLiteral("Range") : QString());
    } else if (key == QLatin1String("Play")) {
        // The external player: the desktop's own application for the file.
        if (g->RowCount() > 0) PlayerPanel::OpenInExternalPlayer(currentSource());
    } else if (key == QLatin1String("Move Up") || key == QLatin1String("Move Down") || key == QLatin1String("Move To First") ||
               key == QLatin1String("Move To Last")) {
        moveRow(key);
    } else if (key == QLatin1String("MarkUnmark All")) {
        if (g->RowCount() == 0) return;
        SetAllMarks(!AnyItemMarked());
    } else if (key == QLatin1String("Converter")) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_txtToPath->setEditText(WithTrailingSlash(m_txtToPath->currentText()));
        RangeComboLast(m_txtToPath);
        const QString keep = m_txtToPath->currentText();
        FillCombInLast(m_txtToPath);
        m_txtToPath->setEditText(keep);
        QGuiApplication::restoreOverrideCursor();
        if (!CheckListNotEmpty()) return;
        openConverter()->exec();
    } else if (key == QLatin1String("Joiner") || key == QLatin1String("Splitter")) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_txtToPath->setEditText(WithTrailingSlash(m_txtToPath->currentText()));
        RangeComboLast(m_txtToPath);
        const QString keep = m_txtToPath->currentText();
        FillCombInLast(m_txtToPath);
        m_txtToPath->setEditText(keep);
        QGuiApplication::restoreOverrideCursor();
        if (!CheckListNotEmpty()) return;
        if (key == QLatin1String("Joiner"))
            openJoiner()->exec();
        else
            openSplitter()->exec();
    } else if (key == QLatin1String("Audio Burner")) {
        if (!CheckListNotEmpty()) return;
        g_frmVideoCDBurner* b = openBurner();
        // The data size display is filled before the window shows.
        b->SetDataSize(totalSeconds(), grid()->RowCount());
        b->show();
        b->raise();
        b->activateWindow();
    } else if (key == QLatin1String("General") || key == QLatin1String("Events") ||
               key == QLatin1String("View")) {
        ShowOptions(key);
    } else if (key == QLatin1String("Destination")) {
        ShowOptions(QStringLiteral("General"));
    } else if (key == QLatin1String("About")) {
        ShowAbout();
    } else if (key == QLatin1String("Notes")) {
        ShowNotes();
    } else if (key == QLatin1String("Camera Capture") || key == QLatin1String("AddFromCamera")) {
        ShowCamera();
    } else if (key == QLatin1String("Audio Recorder") || key == QLatin1String("AddFromMic")) {
        ShowAudioRecorder();
    } else if (key == QLatin1String("Video Effects (AVS Creator)") || key == QLatin1String("AddWithEffects")) {
        ShowVideoEffects();
    } else if (key == QLatin1String("Edit Effects") || key == QLatin1String("RCEdit Effects")) {
        if (g->RowCount() > 0) ShowVideoEffects(currentSource());
    } else if (key == QLatin1String("HelpTopic")) {
        ShowHelp();
    } else if (key == QLatin1String("Support")) {
        QDesktopServices::openUrl(QUrl(SupportAddress));
    } else if (key == QLatin1String("New Items List") || key == QLatin1String("Rename Items List") ||
               key == QLatin1String("Remove Items List") || key == QLatin1String("Items List Properties")) {
        m_lists->RunCommand(key);
    } else if (key == QLatin1String("Open Destination Folder")) {
        QString dir = m_lists->SelectedListPath();
        if (!dir.isEmpty()) {
            dir = GetParentFolder(dir);
            if (EnsureDestinationFolder(dir) != FolderCheck::Declined) OpenWithShell(dir);
        }
    }
    // Every other key ("mnuConvert", "LoadTask", ...) does nothing.
}

void frmMain::moveRow(const QString& key) {
    cGrid* g = grid();
    const int n = g->RowCount();
    if (n < 1) return;
    const int s = qMax(1, g->CurrentRow());
    int move = 0;
    if (key == QLatin1String("Move Up") && s >= 2) move = -1;
    else if (key == QLatin1String("Move Down") && s < n) move = 1;
    else if (key == QLatin1String("Move To First") && n >= 2) move = 1 - s;
    else if (key == QLatin1String("Move To Last") && n > 1 && s < n) move = n - s;
    if (move != 0) g->ReplaceRow(move);
    m_lists->SaveGridToFile();
    GetFileInfoToGridInfo(false);
}

bool frmMain::AnyItemMarked() const {
    return grid()->list()->anyMarked();
}

void frmMain::SetAllMarks(bool markAll) {
    grid()->list()->setAllMarks(markAll);
    m_lists->SaveGridToFile();
}

void frmMain::toggleMarkAt(int row) {
    cGrid* g = grid();
    if (row < 1 || row > g->RowCount()) return;
    g->SetCellIcon(row, 1, g->CellIcon(row, 1) == 1 ? 0 : 1);
    m_lists->SaveGridToFile();
}

void frmMain::onGridMouse(int button) {
    cGrid* g = grid();
    if (button == 2) {
        if (g->RowCount() > 0) m_popups.value(QStringLiteral("mnuFilesList"))->popup(QCursor::pos());
        return;
    }
    if (g->CurrentColumn() == 1) toggleMarkAt(g->CurrentRow());
}

void frmMain::RemoveSelectedItems() {
    cGrid* g = grid();
    g->DrawingOn(false);
    // The item that plays stops before it goes (any of the rows removed, not only the
    // current one).
    const QString playing = m_player->g_sVideoFileToPlay();
    if (!playing.isEmpty() && g->RowCount() > 0)
        for (int row : g->SelectedRows())
            if (g->CellText(row, ColumnKey::COL_SOURCE) == playing) {
                PlayStop();
                break;
            }
    int removed = 0;
    const int n = g->RowCount();
    for (int i = 1; i <= n; ++i) {
        const int row = i - removed;
        if (g->IsRowSelected(row)) {
            g->DeleteRow(row);
            ++removed;
        }
    }
    if (g->RowCount() > 0 && g->CurrentRow() >= 1) g->SetCurrentRow(g->CurrentRow());
    g->DrawingOn(true);
    DisplayGridInfoStatusBar();
    m_status[2]->setText(QStringLiteral("Ready."));
    GetFileInfoToGridInfo(true);
    if (removed > 0) m_lists->SaveGridToFile();
    m_lists->RefreshEmptyMessage();
}

void frmMain::AddLocalFiles() {
    // The user sees the list the files will go to while choosing them.
    m_lists->EnsureListOpen();
    DialogRequest& req = Request();
    req.title = QStringLiteral("Add all supported media files");
    req.filter = SupportedFormatPairs();
    req.initialDir.clear();
    const DialogResult r = ShowOpenDialog(this, true);
    if (r.cancelled) return;
    QStringList paths;
    const QString folder = r.folder.isEmpty() ? QStringLiteral("/") : WithTrailingSlash(r.folder);
    for (const QString& name : r.names) {
        if (name.isEmpty()) continue;
        const QFileInfo fi(folder + name);
        if (fi.isFile() && fi.size() > 0) paths << fi.absoluteFilePath();
    }
    AddVideoFilesToList(paths);
}

void frmMain::AddVideoFilesToList(const QStringList& paths) {
    if (paths.isEmpty()) return;
    // Items live in a list file: with the root of the tree selected, the first list opens
    // (or a new one is made) before anything is added.
    if (!m_lists->EnsureListOpen()) return;
    m_status[2]->setText(QStringLiteral("Adding..."));
    gui::AddVideoFilesToList(paths, grid(), this);
    m_lists->SaveGridToFile();
    DisplayGridInfoStatusBar();
    GetFileInfoToGridInfo(true);
    m_status[2]->setText(QStringLiteral("Ready."));
    m_lists->RefreshEmptyMessage();
    activateWindow();
}

g_frmVideoConverter* frmMain::converter() const {
    return m_converter;
}

g_frmVideoConverter* frmMain::openConverter() {
    if (m_converter && m_converter->isRunning()) return m_converter;
    // Every opening is a new window, built from the destination, scenario and events options
    // as they stand now; the last one goes.
    if (m_converter) {
        m_converter->hide();
        m_converter->deleteLater();
    }
    auto port = std::make_unique<cVideoPort>();
    cVideoPort* raw = port.get();
    // A run converts the list open when it starts; the list stays with the run when another
    // opens, and the window may go before the converter does.
    auto items = std::make_unique<ListRunItems>(
        [lists = QPointer<ListsPanel>(m_lists)] { return lists ? lists->currentList() : nullptr; });
    ListRunItems* runItems = items.get();
    auto* c = new g_frmVideoConverter(std::move(port), std::move(items), this);
    m_converter = c;
    raw->attach(c->run());
    c->setMainWindow(this);
    c->setMainScensList(m_cboScens);
    connect(c, &g_frmVideoConverter::mainConvertEnabled, this, [this](bool on) {
        m_cmdConvert->setEnabled(on);
        m_cmdAbort->setEnabled(!on);
        m_status[2]->setText(on ? QStringLiteral("Ready.") : QStringLiteral("Converting..."));
    });
    connect(c, &g_frmVideoConverter::closeApplicationRequested, this, &frmMain::CloseWithoutAsking);
    // The run writes into its list; that list's file follows when the run is over, whichever
    // list the window shows by then.
    connect(&c->run(), &BatchRun::finished, this,
            [this, runItems](bool) { m_lists->SaveList(runItems->runList()); });
    return c;
}

g_frmVideoJoiner* frmMain::openJoiner() {
    if (m_joiner && m_joiner->isRunning()) return m_joiner;
    if (m_joiner) {
        m_joiner->hide();
        m_joiner->deleteLater();
    }
    auto port = std::make_unique<cVideoPort>();
    cVideoPort* raw = port.get();
    auto items = std::make_unique<ListRunItems>(
        [lists = QPointer<ListsPanel>(m_lists)] { return lists ? lists->currentList() : nullptr; });
    auto* j = new g_frmVideoJoiner(std::move(port), std::move(items), this);
    m_joiner = j;
    raw->attach(j->run());
    j->setMainWindow(this);
    j->setMainScensList(m_cboScens);
    const auto list = m_lists->currentList();
    j->setListName(list ? QFileInfo(list->path()).completeBaseName() : QString());
    connect(j, &g_frmVideoJoiner::closeApplicationRequested, this, &frmMain::CloseWithoutAsking);
    return j;
}

g_frmVideoSplitter* frmMain::openSplitter() {
    if (m_splitter && m_splitter->isRunning()) return m_splitter;
    if (m_splitter) {
        m_splitter->hide();
        m_splitter->deleteLater();
    }
    auto port = std::make_unique<cVideoPort>();
    cVideoPort* raw = port.get();
    // The item split is the one selected when Start is pressed, in the list open then.
    auto items = std::make_unique<ListRunItems>(
        [lists = QPointer<ListsPanel>(m_lists)] { return lists ? lists->currentList() : nullptr; });
    auto* s = new g_frmVideoSplitter(
        std::move(port), std::move(items),
        [this] { return m_lists ? qMax(1, m_lists->grid()->CurrentRow()) : 1; }, this);
    m_splitter = s;
    raw->attach(s->run());
    s->setMainWindow(this);
    s->setMainScensList(m_cboScens);
    connect(s, &g_frmVideoSplitter::closeApplicationRequested, this, &frmMain::CloseWithoutAsking);
    return s;
}

g_frmVideoCDBurner* frmMain::openBurner() {
    if (m_cdBurner && m_cdBurner->isVisible()) return m_cdBurner;
    if (m_cdBurner) {
        m_cdBurner->hide();
        m_cdBurner->deleteLater();
    }
    auto port = std::make_unique<cVideoPort>();
    cVideoPort* raw = port.get();
    auto items = std::make_unique<ListRunItems>(
        [lists = QPointer<ListsPanel>(m_lists)] { return lists ? lists->currentList() : nullptr; });
    auto* b = new g_frmVideoCDBurner(std::move(port), std::move(items), nullptr, this);
    m_cdBurner = b;
    raw->attach(b->run());
    b->setMainWindow(this);
    b->setMainDestination(m_txtToPath);
    connect(b, &g_frmVideoCDBurner::closeApplicationRequested, this, &frmMain::CloseWithoutAsking);
    return b;
}

void frmMain::cmdConvert_Click() {
    if (!CheckListNotEmpty()) return;
    const QString dest = WithTrailingSlash(m_txtToPath->currentText());
    m_txtToPath->setEditText(dest);
    RangeComboLast(m_txtToPath);
    FillCombInLast(m_txtToPath);
    m_txtToPath->setEditText(dest);
    openConverter()->StartFromMain(m_cboScens->currentText(), dest);
}

void frmMain::cmdAbort_Click() {
    if (m_converter && m_converter->isRunning()) m_converter->AbortFromMain();
}

void frmMain::OpenScenarioEditor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    frmConvertProperites* ed = frmConvertProperites::instance();
    QGuiApplication::restoreOverrideCursor();
    ed->showAt(qMax(0, m_cboScens->currentIndex()), this);
}

bool frmMain::ShowOptions(const QString& page) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    frmOptions dlg(this);
    QGuiApplication::restoreOverrideCursor();
    connect(&dlg, &frmOptions::textColorPicked, this,
            [this](qint32 v) { m_picTitle->setColours(m_picTitle->colour(), ColorFromValue(v)); });
    connect(&dlg, &frmOptions::optionsApplied, this, &frmMain::ApplyViewOptions);
    connect(&dlg, &frmOptions::itemsMainDirChanged, this, [this](const QString&) {
        m_lists->setTree();
        m_lists->OpenFirstList();
    });
    dlg.OpenPage(page);
    return dlg.exec() == QDialog::Accepted;
}

void frmMain::ShowNotes() {
    auto* notes = findChild<frmNotes*>();
    if (!notes) {
        notes = new frmNotes(this);
        CentreOn(notes, this);
    }
    notes->show();
    notes->raise();
}

void frmMain::ShowCamera() {
    auto* camera = findChild<g_frmCamera*>();
    if (!camera) {
        camera = new g_frmCamera(this, [this](const QStringList& paths) { AddVideoFilesToList(paths); });
        CentreOn(camera, this);
    }
    camera->show();
    camera->raise();
}

gavs_frmMain* frmMain::ShowVideoEffects(const QString& script) {
    auto* effects = new gavs_frmMain(this);
    effects->setAddToList([this](const QStringList& paths) { AddVideoFilesToList(paths); });
    if (!script.isEmpty()) effects->GetAVSFile(script);
    CentreOn(effects, this);
    effects->show();
    return effects;
}

g_frmMicRecorder* frmMain::ShowAudioRecorder() {
    // One recorder at a time: asked for again, the open one comes to the front. A closed one is
    // gone, so the next opening starts from the first choices and an empty log.
    auto* recorder = findChild<g_frmMicRecorder*>();
    if (!recorder) {
        recorder = new g_frmMicRecorder(this);
        recorder->setAddToList([this](const QStringList& paths) { AddVideoFilesToList(paths); });
        CentreOn(recorder, this);
    }
    recorder->show();
    recorder->raise();
    return recorder;
}

void frmMain::ShowAbout() {
    frmAbout2 dlg(this);
    dlg.exec();
}

void frmMain::ShowHelp() {
    auto* help = findChild<frmHelp*>();
    if (!help) {
        help = new frmHelp(this);
        CentreOn(help, this);
    }
    help->show();
    help->raise();
}

void frmMain::CloseWithoutAsking() {
    m_askOnClose = false;
    close();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // While the exit question (or the abort question) is open, a second close request (the
    // close box clicked again, the desktop asking twice) would find the window "already
    // closing" and close it unasked: it is turned away here, before it gets that far.
    if (event->type() == QEvent::Close && watched == windowHandle() && m_asking) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::showEvent(QShowEvent* ev) {
    QMainWindow::showEvent(ev);
    if (QWindow* w = windowHandle(); w && w != m_watchedWindow) {
        w->installEventFilter(this);
        m_watchedWindow = w;
    }
}

void frmMain::closeEvent(QCloseEvent* ev) {
    if (m_askOnClose && !m_closing) {
        if (m_asking) {
            ev->ignore();
            return;
        }
        m_asking = true;
        bool leave = false;
        if (m_converter && m_converter->isRunning()) {
            // A run in progress is stopped first; the window stays until asked again.
            m_converter->AbortFromMain();
        } else {
            leave = Ask(ExitQuestion(), PromptButtons::YesNo) == PromptAnswer::Yes;
        }
        m_asking = false;
        // The session ended while the question was open (its own close of the window came
        // in the middle of this one, and Qt let it go): the window goes without the answer.
        if (m_ending) leave = true;
        if (!leave) {
            AppExiting = false;
            ev->ignore();
            return;
        }
    }
    AppExiting = true;
    m_closing = true;
    PlayStop();
    if (frmConvertProperites::isLoaded()) frmConvertProperites::instance()->close();
    saveAtExit();
    ev->accept();
    // Every other window closes with the main one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible()) w->close();
}

void frmMain::EndSession() {
    if (m_closing || m_ending) return;
    m_ending = true;
    m_askOnClose = false;
    // An open question (the exit question, "Abort operation?", a file's overwrite question)
    // would hold the end up: each gets the answer its Escape key gives.
    for (int open = 0; open < 16; ++open) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Running work stops as Abort stops it, without the question, and is waited for, so that
    // its files are removed or put in place before the program ends.
    QList<QPointer<run::RunMachine>> running;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (run::RunMachine* r : top->findChildren<run::RunMachine*>())
            if (r->isRunning()) running << r;
    if (!running.isEmpty()) {
        QEventLoop wait;
        const auto allStopped = [&running] {
            return std::none_of(running.begin(), running.end(), [](const auto& r) { return r && r->isRunning(); });
        };
        for (const auto& r : running)
            connect(r, &run::RunMachine::finished, &wait, [&] {
                if (allStopped()) wait.quit();
            }, Qt::QueuedConnection);
        for (const auto& r : running)
            if (r) r->AbortNow();
        if (!allStopped()) wait.exec();
    }
    close();
    // From the program's own loop, once every question and wait above has unwound (a window
    // kept open, or the hidden start, would otherwise keep the program going).
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void frmMain::SaveSession() {
    // The lists are saved at every change already.
    saveAtExit();
}

void frmMain::saveAtExit() {
    std::optional<QSize> size;
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        size = QSize(PixelsToTwips(width()), PixelsToTwips(height()));
    // One short transaction; the program is closing, so a store that stays busy or cannot be
    // written costs only these two settings.
    std::optional<qint32> playerHeight;
    if (m_player->isVisible()) playerHeight = m_player->height();
    (void)SaveWindowAtExit(size, m_cboScens->currentText(), playerHeight);
}

} // namespace rb::gui
