// The main window's menus, pop-up menus and top toolbar: every item carries the key of its
// command (frmMainCommands.cpp).
#include "frmMain.h"

#include "core/settings/AppOptions.h"
#include "core/settings/Identity.h"
#include "gui/effects/gavs_frmMain.h"
#include "gui/lists/ListImages.h"
#include "gui/lists/ListsPanel.h"
#include "gui/lists/cGrid.h"
#include "gui/widgets/AppIcons.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace rb::gui {

// Each command is a menu action whose data is its key and whose object name is "mnu" plus the key
// without blanks, so "Remove All" gives "mnuRemoveAll". A negative image number sets no icon,
// while the number itself is stored in the "imageNumber" property either way. A click runs
// m_cMenu_Click with the key captured by value.
QAction* frmMain::addCommand(QMenu* menu, const QString& caption, const QString& key, int icon) {
    QAction* a = menu->addAction(caption);
    a->setData(key);
    a->setObjectName(QStringLiteral("mnu") + QString(key).remove(QLatin1Char(' ')));
    if (icon >= 0) a->setIcon(ListsMenuImage(icon));
    a->setProperty("imageNumber", icon);
    connect(a, &QAction::triggered, this, [this, key] { m_cMenu_Click(key); });
    // m_actions keeps the first action made for a key. A later action with the same key is still
    // connected but is not recorded, and showItemEditMenu finds actions only here.
    if (!m_actions.contains(key)) m_actions.insert(key, a);
    return a;
}

void frmMain::buildMenus() {
    const EditionSwitches& e = Edition();
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // QKeySequence::Open is the platform's standard open shortcut.
    addCommand(file, QStringLiteral("&Add") + QString(7, QLatin1Char(' ')), QStringLiteral("AddFile"), 2)
        ->setShortcut(QKeySequence::Open);
    addCommand(file, QStringLiteral("&Remove"), QStringLiteral("Remove"), 3);
    file->addSeparator();
    // Exit calls close(), so Ctrl+Q goes through the same exit question as the window's close box.
    addCommand(file, QStringLiteral("&Exit") + QString(7, QLatin1Char(' ')), QStringLiteral("Exit"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    addCommand(edit, QStringLiteral("&Convert"), QStringLiteral("mnuConvert"), 16);
    edit->addSeparator();
    addCommand(edit, QStringLiteral("&Info"), QStringLiteral("Edit"));
    addCommand(edit, QStringLiteral("&Range"), QStringLiteral("Range"));

    QMenu* tools = menuBar()->addMenu(QStringLiteral("Tools"));
    // m_toolsMenu and m_helpMenu are kept for the top toolbar. buildTopToolbar also reads
    // m_popups, so it must run after buildMenus has filled all three.
    m_toolsMenu = tools;
    // Each Tools item appears only with its edition switch on. The separators sit inside the same
    // conditions, so they come and go with their items.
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
    // For the camera, burner and joiner items, the stored "imageNumber" still holds the number
    // passed, although the icon shown is replaced.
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
        addCommand(tools, QStringLiteral("Video Effects (AVS Creator)"),
                   QStringLiteral("Video Effects (AVS Creator)"), 19)
            ->setIcon(gavs_frmMain::EffectImage(19));
        tools->addSeparator();
    }
    if (IsOn(e.HasNotes)) addCommand(tools, QStringLiteral("Notes"), QStringLiteral("Notes"), 8);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    // Display player is made outside addCommand. It carries no key, is not in m_actions and never
    // reaches m_cMenu_Click; its trigger goes straight to SetDisplayPlayer.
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
    addCommand(help, QStringLiteral("Help Topics") + QString(5, QLatin1Char(' ')),
               QStringLiteral("HelpTopic"), 12);
    addCommand(help, QStringLiteral("Support"), QStringLiteral("Support"));
    help->addSeparator();
    addCommand(help, QStringLiteral("&About"), QStringLiteral("About"), 22);

    // Pop-ups. The effects items of the item's edit menu come with the effects window.
    auto* itemEdit = new QMenu(this);
    // Each pop-up has the window as parent and is stored in m_popups under its object name. The
    // commands, the grid's mouse handler and the top toolbar all fetch the pop-ups by that name.
    itemEdit->setObjectName(QStringLiteral("mnuItemEdit"));
    addCommand(itemEdit, QStringLiteral("Information"), QStringLiteral("Information"), 24);
    itemEdit->addSeparator();
    addCommand(itemEdit, QStringLiteral("Range To Convert"), QStringLiteral("Range To Convert"), 23);
    addCommand(itemEdit, QStringLiteral("IDv Tags"), QStringLiteral("IDv Tags"), 14);
    if (IsOn(e.HasVideoEffects)) {
        // The separator before Edit Effects is recorded in m_actions as "Edit Effects Line", so
        // showItemEditMenu can hide it together with the item.
        QAction* line = itemEdit->addSeparator();
        line->setObjectName(QStringLiteral("mnuEditEffectsLine"));
        m_actions.insert(QStringLiteral("Edit Effects Line"), line);
        addCommand(itemEdit, QStringLiteral("Edit Effects"), QStringLiteral("Edit Effects"), 19)
            ->setIcon(gavs_frmMain::EffectImage(19));
    }
    // Its drop-down arrow opens it only over items.
    connect(itemEdit, &QMenu::aboutToShow, this, [this, itemEdit] {
        // aboutToShow cannot cancel the menu. When the grid is empty, the close is queued with a
        // zero timer and runs once the menu has opened.
        if (grid()->RowCount() == 0) QTimer::singleShot(0, itemEdit, &QMenu::close);
    });
    m_popups.insert(QStringLiteral("mnuItemEdit"), itemEdit);

    auto* removeAll = new QMenu(this);
    removeAll->setObjectName(QStringLiteral("mnuRemoveAll"));
    // This pop-up opens from the arrow of the top toolbar's Remove button.
    addCommand(removeAll, QStringLiteral("Remove All"), QStringLiteral("Remove All"), 27);
    m_popups.insert(QStringLiteral("mnuRemoveAll"), removeAll);

    // The add menu opens from the AddFile command and the top Add button when the option asks for
    // it, and always from the Add button's arrow.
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
        // This separator gets a name but, unlike the edit menu's, no m_actions entry.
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
    // The caption is "Edit", but the key is "Rename Item", which opens the current item's
    // properties.
    addCommand(filesList, QStringLiteral("Edit"), QStringLiteral("Rename Item"), 32);
    m_popups.insert(QStringLiteral("mnuFilesList"), filesList);

    auto* projects = new QMenu(this);
    projects->setObjectName(QStringLiteral("mnuProjects"));
    // Every key of this menu but the last goes to the lists panel's RunCommand. Open Destination
    // Folder is handled in m_cMenu_Click itself.
    addCommand(projects, QStringLiteral("New Items List"), QStringLiteral("New Items List"), 48);
    addCommand(projects, QStringLiteral("Rename Items List"), QStringLiteral("Rename Items List"), 49);
    addCommand(projects, QStringLiteral("Remove Items List"), QStringLiteral("Remove Items List"), 50);
    projects->addSeparator();
    addCommand(projects, QStringLiteral("Items List Properties"), QStringLiteral("Items List Properties"),
               51);
    addCommand(projects, QStringLiteral("Open Destination Folder"), QStringLiteral("Open Destination Folder"),
               4);
    m_popups.insert(QStringLiteral("mnuProjects"), projects);
}

// The compact switch gives 22-pixel icons instead of 28. It also drops the three blanks that
// otherwise end each caption; every caption given below already starts with three blanks.
void frmMain::buildTopToolbar() {
    const bool compact = IsOn(Edition().CompactTopToolbar);
    const QString tail = compact ? QString() : QStringLiteral("   ");
    m_tlbrTop = new QToolBar(QStringLiteral("tlbrTop"), this);
    m_tlbrTop->setObjectName(QStringLiteral("tlbrTop"));
    m_tlbrTop->setMovable(false);
    m_tlbrTop->setIconSize(QSize(compact ? 22 : 28, compact ? 22 : 28));
    m_tlbrTop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The buttons are QToolButtons added as widgets, so one with a menu can use MenuButtonPopup:
    // its arrow opens the menu, and its main part emits clicked, which is handled by key below.
    // Buttons without a menu (Notes, Options) are plain buttons.
    auto button = [&](const QString& key, const QString& caption, const QIcon& icon, const QString& tip,
                      QMenu* menu) {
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
        // b is captured so that the Add, Tools and Help branches can open the button's own menu.
        connect(b, &QToolButton::clicked, this, [this, key, b] {
            // Add follows the same option as the AddFile command: either the add menu or the file
            // dialog.
            if (key == QLatin1String("Add")) {
                if (g_Options.General.bOpenAddMenu)
                    b->showMenu();
                else
                    m_cMenu_Click(QStringLiteral("AddFromLocal"));
            } else if (key == QLatin1String("Edit")) {
                showItemEditMenu();
            } else if (key == QLatin1String("Remove")) {
                RemoveSelectedItems();
            } else if (key == QLatin1String("Tools") || key == QLatin1String("Help")) {
                // Tools and Help have no command of their own, so a click on the main part opens
                // the menu just as the arrow does.
                b->showMenu();
            } else if (key == QLatin1String("Options")) {
                ShowOptions(QStringLiteral("General"));
            } else if (key == QLatin1String("Notes")) {
                ShowNotes();
            }
            // Every click, whatever its key, ends with a status bar refresh and one cursor
            // restore.
            afterTopClick();
        });
        m_tlbrTop->addWidget(b);
        return b;
    };
    button(QStringLiteral("Add"), QStringLiteral("   Add"), ListsMenuImage(2), QStringLiteral("Add Files"),
           m_popups.value(QStringLiteral("mnuAddMenu")));
    // m_cmdTopEdit is kept so showItemEditMenu can place the item edit menu under this button.
    m_cmdTopEdit = button(QStringLiteral("Edit"), QStringLiteral("   Edit"), ListsMenuImage(32),
                          QStringLiteral("Edit"), m_popups.value(QStringLiteral("mnuItemEdit")));
    button(QStringLiteral("Remove"), QStringLiteral("   Remove"), ListsMenuImage(3), QStringLiteral("Remove"),
           m_popups.value(QStringLiteral("mnuRemoveAll")));
    m_tlbrTop->addSeparator();
    button(QStringLiteral("Tools"), QStringLiteral("   Tools"), AppIcon(QStringLiteral("GEARS")),
           QStringLiteral("Additional Tools"), m_toolsMenu);
    m_tlbrTop->addSeparator();
    // The Notes button and its separator exist only with the notes switch on.
    if (IsOn(Edition().HasNotes)) {
        button(QStringLiteral("Notes"), QStringLiteral("   Notes"), AppIcon(QStringLiteral("DOCUMENT_PULSE")),
               QStringLiteral("General Notes"), nullptr);
        m_tlbrTop->addSeparator();
    }
    button(QStringLiteral("Options"), QStringLiteral("   Options"), AppIcon(QStringLiteral("COLORS")),
           QStringLiteral("Options"), nullptr);
    m_tlbrTop->addSeparator();
    button(QStringLiteral("Help"), QStringLiteral("   Help"), ListsMenuImage(12), QStringLiteral("Help"),
           m_helpMenu);
    addToolBar(Qt::TopToolBarArea, m_tlbrTop);
}

// Refreshes the item count and total time, then pops one level of the override cursor stack.
void frmMain::afterTopClick() {
    DisplayGridInfoStatusBar();
    QGuiApplication::restoreOverrideCursor();
}

void frmMain::showItemEditMenu() {
    // Nothing opens over an empty grid.
    if (grid()->RowCount() == 0) return;
    QMenu* menu = m_popups.value(QStringLiteral("mnuItemEdit"));
    // The effects items only for an effects script.
    const int row = grid()->CurrentRow();
    // The effects items show only with the effects switch on, a current row, and a File cell
    // ending in ".avs". endsWith is case-sensitive here, so "clip.avs" shows them and "clip.AVS"
    // does not.
    const bool script = IsOn(Edition().HasVideoEffects) && row >= 1 &&
                        grid()->CellText(row, ColumnKey::File).endsWith(QLatin1String(".avs"));
    // A key missing from m_actions, as when the effects switch is off, gives a null action and is
    // skipped.
    for (const char* key : {"Edit Effects Line", "Edit Effects"})
        if (QAction* a = m_actions.value(QLatin1String(key))) a->setVisible(script);
    // The menu opens under the bottom-left corner of the top Edit button when that button is
    // visible, and at the mouse pointer otherwise.
    const QPoint at = m_cmdTopEdit && m_cmdTopEdit->isVisible()
                          ? m_cmdTopEdit->mapToGlobal(QPoint(0, m_cmdTopEdit->height()))
                          : QCursor::pos();
    // popup() returns at once; the chosen item then runs through m_cMenu_Click.
    menu->popup(at);
}

} // namespace rb::gui
