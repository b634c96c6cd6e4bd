/*
 * Builds and runs the lists panel: a splitter with a tree of items-list files on one side and the
 * grid on the other, plus an overlay shown when the open list has no rows. setTree rebuilds the
 * tree from the lists folder, and a folder watcher then calls SyncTreeWithFolder to keep it in
 * step. Tree clicks reach cTreeView1_NodeClick, which either clears the grid for the root or loads
 * the node's file through LoadListFile. Every loaded list is recorded weakly in m_opened, so a
 * list still held elsewhere is shown again instead of being read afresh. setOpenList swaps which
 * list the grid shows and which one is watched, while m_selecting stops programmatic selection
 * changes from counting as clicks.
 */
#include "ListsPanel.h"

#include "ListImages.h"
#include "cGrid.h"
#include "core/lists/ItemsListFile.h"
#include "core/lists/ListFolder.h"
#include "core/settings/AppOptions.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/text/TextHelpers.h"
#include "g_frmDirProperties.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSet>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace rb::gui {

namespace {
// The hint under "Empty list."; LoadListFile and onReloaded set this text when the list has rows
// and AddAudioText when it has none.
const QString AddFilesText = QStringLiteral("Add or Drag and Drop files to here.");
const QString AddAudioText = QStringLiteral("Add or Drag and Drop audio items to here.");
// These keys are used as the toolbar actions' names, tooltips and data, and RunCommand dispatches
// by comparing against them.
const QString CmdNew = QStringLiteral("New Items List");
const QString CmdRename = QStringLiteral("Rename Items List");
const QString CmdRemove = QStringLiteral("Remove Items List");
const QString CmdProperties = QStringLiteral("Items List Properties");

// Image 42 serves the normal state and image 43 is added for the selected state at each size it
// offers, so a selected node shows the second picture; when 43 reports no sizes, one 16x16 pixmap
// of it is added instead.
QIcon ListNodeIcon() {
    QIcon icon = ListsMenuImage(42);
    const QIcon open = ListsMenuImage(43);
    for (const QSize& s : open.availableSizes())
        icon.addPixmap(open.pixmap(s), QIcon::Selected);
    if (open.availableSizes().isEmpty()) icon.addPixmap(open.pixmap(16, 16), QIcon::Selected);
    return icon;
}
} // namespace

ListsPanel::ListsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ListsPanel"));
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("picResizer"));
    m_splitter->setChildrenCollapsible(false);
    lay->addWidget(m_splitter);

    // The tree panel: title strip with the open list's name, the tree, the toolbar frame.
    m_treePane = new QWidget(m_splitter);
    m_treePane->setObjectName(QStringLiteral("treePane"));
    auto* treeLay = new QVBoxLayout(m_treePane);
    treeLay->setContentsMargins(0, 0, 0, 0);
    treeLay->setSpacing(2);
    auto* titleStrip = new TitleStrip(m_treePane);
    m_picTitleProject = titleStrip;
    m_picTitleProject->setObjectName(QStringLiteral("picTitleProject"));
    auto* titleLay = new QHBoxLayout(m_picTitleProject);
    titleLay->setContentsMargins(6, 3, 6, 3);
    m_lblListName = new QLabel(m_picTitleProject);
    m_lblListName->setObjectName(QStringLiteral("lblListName"));
    QFont bold = m_lblListName->font();
    bold.setBold(true);
    m_lblListName->setFont(bold);
    titleLay->addWidget(m_lblListName);
    treeLay->addWidget(m_picTitleProject);
    titleStrip->applyLook(m_lblListName);

    m_tree = new QTreeWidget(m_treePane);
    m_tree->setObjectName(QStringLiteral("cTreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Names are shown whole: the column is as wide as the longest, with a scroll bar when
    // the pane is narrower still.
    m_tree->setTextElideMode(Qt::ElideNone);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    treeLay->addWidget(m_tree, 1);
    // Ignored while m_selecting is set, so selectNode, clear and node deletion move the current
    // item without loading a list; cur is null once the tree empties.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur) {
        if (!m_selecting && cur) cTreeView1_NodeClick(cur);
    });

    m_froTreeControl = new QFrame(m_treePane);
    m_froTreeControl->setObjectName(QStringLiteral("froTreeControl"));
    auto* toolLay = new QHBoxLayout(m_froTreeControl);
    toolLay->setContentsMargins(0, 0, 0, 0);
    m_tlbrProjects = new QToolBar(m_froTreeControl);
    m_tlbrProjects->setObjectName(QStringLiteral("tlbrProjects"));
    m_tlbrProjects->setIconSize(QSize(16, 16));
    m_tlbrProjects->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // key is a reference to the file-level strings, so the loop can spot the properties entry by
    // address and put a separator before it.
    const struct {
        const QString& key;
        int image;
    } buttons[] = {{CmdNew, 48}, {CmdRename, 49}, {CmdRemove, 50}, {CmdProperties, 51}};
    for (const auto& b : buttons) {
        if (&b.key == &CmdProperties) m_tlbrProjects->addSeparator();
        QAction* a = m_tlbrProjects->addAction(ListsMenuImage(b.image), b.key);
        a->setObjectName(b.key);
        a->setToolTip(b.key);
        a->setData(b.key);
        // Each lambda captures its own copy of the key for RunCommand.
        const QString key = b.key;
        connect(a, &QAction::triggered, this, [this, key] { RunCommand(key); });
    }
    toolLay->addWidget(m_tlbrProjects);
    treeLay->addWidget(m_froTreeControl);

    // The grid with the empty-list panel lying over it.
    m_grid = new cGrid(m_splitter);
    // The overlay is a child of the grid and so lies over it; because it passes mouse events
    // through, clicks and drops still reach the grid. The event filter below re-places it whenever
    // the grid is resized.
    m_picEmptyMsg = new QFrame(m_grid);
    m_picEmptyMsg->setObjectName(QStringLiteral("picEmptyMsg"));
    m_picEmptyMsg->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* emptyLay = new QVBoxLayout(m_picEmptyMsg);
    auto* lblEmpty = new QLabel(QStringLiteral("Empty list."), m_picEmptyMsg);
    lblEmpty->setObjectName(QStringLiteral("lblEmptyList"));
    QFont big = lblEmpty->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    lblEmpty->setFont(big);
    lblEmpty->setAlignment(Qt::AlignCenter);
    m_lblAddorDrag = new QLabel(AddFilesText, m_picEmptyMsg);
    m_lblAddorDrag->setObjectName(QStringLiteral("lblAddorDrag"));
    m_lblAddorDrag->setAlignment(Qt::AlignCenter);
    emptyLay->addWidget(lblEmpty);
    emptyLay->addWidget(m_lblAddorDrag);
    m_picEmptyMsg->hide();
    m_grid->installEventFilter(this);

    m_splitter->addWidget(m_treePane);
    m_splitter->addWidget(m_grid);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // 2535 / 15 is 169 pixels for the tree pane, the same floor fitTreeWidth uses; the grid gets
    // stretch 1 and so takes any extra width.
    m_splitter->setSizes({2535 / 15, 600});

    m_prgStatus = new QProgressBar(this);
    m_prgStatus->setObjectName(QStringLiteral("prgStatus"));
    m_prgStatus->setTextVisible(false);
    m_prgStatus->setMaximumHeight(16);
    m_prgStatus->hide();

    m_folderWatcher = new QFileSystemWatcher(this);
    // Adding or removing a file in the lists folder leads to SyncTreeWithFolder.
    connect(m_folderWatcher, &QFileSystemWatcher::directoryChanged, this, &ListsPanel::SyncTreeWithFolder);

    ApplyEdition();
}

g_frmDirProperties* ListsPanel::propertiesWindow() {
    if (!m_properties) {
        m_properties = new g_frmDirProperties(window());
        // The node is looked up by its old path and does nothing if none matches. Its key becomes
        // the new path, every live list of that path saves there, and the title label follows when
        // this node is the selected one.
        m_properties->onRenamed = [this](const QString& oldKey, const QString& newPath, const QString& name) {
            QTreeWidgetItem* node = findNode(oldKey);
            if (!node) return;
            node->setData(0, KeyRole, newPath);
            node->setText(0, name);
            // The open list, and one a run still converts, save under the new name.
            for (const std::shared_ptr<ItemsList>& list : openedLists(oldKey))
                list->setPath(newPath);
            node->setToolTip(0, name);
            if (node == selectedNode()) m_lblListName->setText(name);
            fitTreeWidth();
        };
    }
    return m_properties;
}

void ListsPanel::ApplyEdition() {
    m_treePane->setVisible(IsOn(Edition().ShowListsTree));
}

void ListsPanel::ApplyTitleLook() {
    static_cast<TitleStrip*>(m_picTitleProject)->applyLook(m_lblListName);
}

// The width is the widest text of the root and its children plus two indents, the icon and 16, or
// the column's content size if that is larger, plus both frames and 8. Example: text 150, indent
// 20, icon 16, frame 1 gives 222, then 232. In a 600-pixel panel the cap is min(300, 360) = 300,
// so the tree is set to 232.
void ListsPanel::fitTreeWidth() {
    // Only a laid-out panel has widths to share.
    if (!isVisible() || !m_treePane->isVisibleTo(this)) return;
    const QFontMetrics fm(m_tree->font());
    int widest = fm.horizontalAdvance(MainNodeText);
    if (QTreeWidgetItem* root = rootNode())
        for (int i = 0; i < root->childCount(); ++i)
            widest = qMax(widest, fm.horizontalAdvance(root->child(i)->text(0)));
    // Two levels of indentation, the icon and the frame.
    m_tree->resizeColumnToContents(0);
    const int wanted = qMax(widest + 2 * m_tree->indentation() + m_tree->iconSize().width() + 16,
                            m_tree->header()->sectionSize(0)) +
                       2 * m_tree->frameWidth() + 8;
    // The tree takes at most half of the panel (and 360 pixels); longer names scroll.
    const int cap = qMax(2535 / 15, qMin(width() / 2, 360));
    const QList<int> sizes = m_splitter->sizes();
    // Until the splitter has real sizes, nothing is marked fitted, so the next show or resize
    // tries again.
    if (sizes.size() != 2 || sizes[0] + sizes[1] <= 0) return;
    // From here on showEvent and resizeEvent skip fitting; only renames, new lists and tree
    // rebuilds call it.
    m_treeFitted = true;
    const int tree = qBound(2535 / 15, wanted, cap);
    // The pane only ever widens, so a width the user dragged larger is kept.
    if (tree <= sizes[0]) return;
    m_splitter->setSizes({tree, qMax(0, sizes[0] + sizes[1] - tree)});
}

void ListsPanel::showEvent(QShowEvent* ev) {
    QWidget::showEvent(ev);
    if (!m_treeFitted) fitTreeWidth();
}

void ListsPanel::resizeEvent(QResizeEvent* ev) {
    QWidget::resizeEvent(ev);
    // Once laid out, the width is the user's to drag; it widens again only for new names.
    if (!m_treeFitted) fitTreeWidth();
}

QTreeWidgetItem* ListsPanel::rootNode() const {
    return m_tree->topLevelItemCount() ? m_tree->topLevelItem(0) : nullptr;
}

QTreeWidgetItem* ListsPanel::selectedNode() const {
    return m_tree->currentItem();
}

QString ListsPanel::nodeKey(const QTreeWidgetItem* node) const {
    return node ? node->data(0, KeyRole).toString() : QString();
}

QString ListsPanel::SelectedListPath() const {
    const QString key = nodeKey(selectedNode());
    // Both the root and a node without a key give an empty path.
    return key.isEmpty() || IsMainNode(key) ? QString() : key;
}

bool ListsPanel::IsMainNode(const QString& key) const {
    const QTreeWidgetItem* root = rootNode();
    // Before the tree has a root, the key is checked against the lists folder by the core helper.
    return root ? key == nodeKey(root) : rb::IsMainNode(key, m_dir);
}

// Each child node stores its file path under KeyRole, and findNode, openedLists and saving all use
// that path as the key; returns null when the tree has no root.
QTreeWidgetItem* ListsPanel::addListNode(const QString& path, const QString& name) {
    QTreeWidgetItem* root = rootNode();
    if (!root) return nullptr;
    auto* node = new QTreeWidgetItem(root, QStringList{name});
    node->setToolTip(0, name);
    node->setData(0, KeyRole, path);
    node->setIcon(0, ListNodeIcon());
    return node;
}

// Only the root's direct children are searched, so the root's own key is never found here.
QTreeWidgetItem* ListsPanel::findNode(const QString& key) const {
    QTreeWidgetItem* root = rootNode();
    if (!root) return nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (nodeKey(root->child(i)) == key) return root->child(i);
    return nullptr;
}

void ListsPanel::selectNode(QTreeWidgetItem* node) {
    if (!node) return;
    m_selecting = true;
    m_tree->setCurrentItem(node);
    m_selecting = false;
}

// Clearing is guarded so that emptying the tree loads nothing. If the folder holds no lists,
// NewItemsList creates one and opens it. Otherwise the first list is only selected, without a
// click, and OpenFirstList loads it.
void ListsPanel::setTree() {
    m_selecting = true;
    m_tree->clear();
    m_selecting = false;
    m_dir = ItemsMainDir();
    PrepareListsFolder(m_dir);
    auto* root = new QTreeWidgetItem(m_tree, QStringList{MainNodeText});
    root->setData(0, KeyRole, MainNodeKey(m_dir));
    root->setIcon(0, ListsMenuImage(17));
    for (const ListFileEntry& e : ListFilesIn(m_dir))
        addListNode(e.path, e.name);
    watchFolder();
    if (root->childCount() == 0) {
        NewItemsList();
        return;
    }
    root->setExpanded(true);
    selectNode(root->child(0));
    fitTreeWidth();
}

// Any previously watched folder is dropped first; a folder that does not exist is not watched.
void ListsPanel::watchFolder() {
    if (!m_folderWatcher->directories().isEmpty())
        m_folderWatcher->removePaths(m_folderWatcher->directories());
    if (!m_dir.isEmpty() && QFileInfo(m_dir).isDir()) m_folderWatcher->addPath(m_dir);
}

void ListsPanel::SyncTreeWithFolder() {
    QTreeWidgetItem* root = rootNode();
    if (!root) return;
    // A folder removed and made again is a new folder to the watcher.
    if (m_folderWatcher->directories().isEmpty()) watchFolder();
    const std::vector<ListFileEntry> entries = ListFilesIn(m_dir);
    QSet<QString> onDisk;
    for (const ListFileEntry& e : entries)
        onDisk.insert(e.path);
    bool changed = false;
    // A list whose file went goes from the tree; the open one stays, and its next save
    // makes its file again.
    for (int i = root->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* node = root->child(i);
        // The selected node stays even when its file is gone, so removing it cannot move the
        // selection.
        if (onDisk.contains(nodeKey(node)) || node == selectedNode()) continue;
        m_selecting = true;
        delete node;
        m_selecting = false;
        changed = true;
    }
    // New lists take their place in name order among those shown.
    for (const ListFileEntry& e : entries) {
        if (findNode(e.path)) continue;
        // Placement compares file names case-insensitively and goes before the first larger one:
        // with "Alpha" and "Gamma" shown, "beta" goes at index 1.
        const QString name = QFileInfo(e.path).fileName();
        int at = root->childCount();
        for (int i = 0; i < root->childCount(); ++i)
            if (QFileInfo(nodeKey(root->child(i))).fileName().compare(name, Qt::CaseInsensitive) > 0) {
                at = i;
                break;
            }
        QTreeWidgetItem* node = addListNode(e.path, e.name);
        // addListNode always appends, so the node is taken out and reinserted at its sorted place.
        root->removeChild(node);
        root->insertChild(at, node);
        changed = true;
    }
    if (!changed) return;
    root->setExpanded(true);
    fitTreeWidth();
}

// setTree only selects the first list, so it is loaded explicitly here.
void ListsPanel::OpenFirstList() {
    setTree();
    if (QTreeWidgetItem* root = rootNode(); root && root->childCount() > 0)
        cTreeView1_NodeClick(root->child(0));
}

void ListsPanel::cTreeView1_NodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    if (IsMainNode(nodeKey(node))) {
        setOpenList(nullptr);
        emit GridCleared();
        return;
    }
    LoadListFile(node);
}

void ListsPanel::LoadListFile(QTreeWidgetItem* node) {
    if (!node || IsMainNode(nodeKey(node))) return;
    selectNode(node);
    m_lblListName->setText(node->text(0));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_prgStatus->setValue(0);
    m_prgStatus->show();

    const QString path = nodeKey(node);
    // A list shown before and still alive is one a run holds.
    std::shared_ptr<ItemsList> list;
    // Among live lists with this path, one other than the list already shown is reused; the shown
    // list itself is read anew from its file.
    for (const std::shared_ptr<ItemsList>& opened : openedLists(path))
        if (opened != m_open) list = opened;
    ListLoad load;
    QString readError;
    if (!list) {
        list = std::make_shared<ItemsList>(path);
        // Recorded weakly, so the entry dies once neither this panel nor a run holds the list.
        m_opened.push_back(list);
        const ReadResult<ListLoad> r = list->Load();
        load = r.valueOr({});
        readError = r.error();
    } else {
        // Still open elsewhere (a run converts it): shown as it stands, with what another
        // process changed meanwhile.
        list->ReloadIfChangedOnDisk();
        // For a reused list, the progress maximum is just its current count.
        load.highestPieceIndex = list->count();
    }
    setOpenList(list);
    // qMax keeps the maximum at least 1, since a 0..0 range would make the bar show as busy.
    m_prgStatus->setMaximum(qMax(1, load.highestPieceIndex));
    m_prgStatus->setValue(list->count());
    if (!list->isEmpty()) {
        showEmptyMessage(false);
        m_lblAddorDrag->setText(AddFilesText);
        m_grid->SetCurrentCell(1, ColType);
    } else {
        m_lblAddorDrag->setText(AddAudioText);
        showEmptyMessage(true);
    }
    emit ListLoaded();
    m_prgStatus->hide();
    QApplication::restoreOverrideCursor();
    // The error box comes after the cursor is restored and the progress bar hidden, so it does not
    // open under the wait cursor.
    if (!readError.isEmpty())
        MsgBox(QStringLiteral("The items list '") + node->text(0) + QStringLiteral("' cannot be read: ") +
               readError + QStringLiteral(".\r\n") + path);
}

// Expired entries are pruned on each call; an empty path matches no list.
std::vector<std::shared_ptr<ItemsList>> ListsPanel::openedLists(const QString& path) {
    std::erase_if(m_opened, [](const std::weak_ptr<ItemsList>& w) { return w.expired(); });
    std::vector<std::shared_ptr<ItemsList>> out;
    for (const std::weak_ptr<ItemsList>& w : m_opened)
        if (std::shared_ptr<ItemsList> list = w.lock(); list && !path.isEmpty() && list->path() == path)
            out.push_back(std::move(list));
    return out;
}

// Opening the list already shown does nothing. The old list stops watching its file and loses its
// connections to this panel, so its reloads no longer touch the grid.
void ListsPanel::setOpenList(std::shared_ptr<ItemsList> list) {
    if (m_open == list) return;
    if (m_open) {
        // A list a run keeps is saved by the run; only the shown one follows its file.
        m_open->setWatching(false);
        m_open->disconnect(this);
    }
    m_open = std::move(list);
    m_grid->setList(m_open);
    if (!m_open) return;
    // Another process (reelbatch-cli, a second window) may change the open list's file.
    m_open->setWatching(true);
    connect(m_open.get(), &ItemsList::reloaded, this, &ListsPanel::onReloaded);
}

void ListsPanel::onReloaded() {
    const bool empty = m_grid->RowCount() == 0;
    // After a reload with rows but no data row current, the cursor goes to row 1, as it does after
    // a load.
    if (!empty && m_grid->CurrentRow() < 1) m_grid->SetCurrentCell(1, ColType);
    m_lblAddorDrag->setText(empty ? AddAudioText : AddFilesText);
    showEmptyMessage(empty);
    emit ListLoaded();
}

bool ListsPanel::ReloadIfChangedOnDisk() {
    return m_open && m_open->ReloadIfChangedOnDisk();
}

bool ListsPanel::EnsureListOpen() {
    // A real list is already open; the root or an empty tree falls through.
    if (!SelectedListPath().isEmpty()) return true;
    QTreeWidgetItem* root = rootNode();
    if (root && root->childCount() > 0)
        LoadListFile(root->child(0));
    else
        NewItemsList();
    return !SelectedListPath().isEmpty();
}

bool ListsPanel::SaveGridToFile() {
    // The root stands for no file: with it selected there is nothing to save to.
    return SaveList(m_open);
}

bool ListsPanel::SaveList(const std::shared_ptr<ItemsList>& list) {
    // A null list or one with no path returns false without a message.
    if (!list || list->path().isEmpty()) return false;
    const SaveResult r = list->Save();
    if (!r) MsgBox(QStringLiteral("The items list could not be saved: ") + r.error());
    return r.ok();
}

bool ListsPanel::RunCommand(const QString& key) {
    // Keys that match no command return false so the caller can handle them.
    if (key == CmdNew)
        NewItemsList();
    else if (key == CmdRename)
        RenameItemsList();
    else if (key == CmdRemove)
        RemoveItemsList();
    else if (key == CmdProperties)
        ItemsListProperties();
    else
        return false;
    return true;
}

void ListsPanel::NewItemsList() {
    // Without a root, setTree builds the tree, and if the folder is empty it calls back here once
    // a root exists.
    if (!rootNode()) {
        setTree();
        return;
    }
    const QString path = CreateNewListFile(m_dir);
    // The node's name is the new file's name without its extension.
    QTreeWidgetItem* node = addListNode(path, StripExtensionAndDots(GetFileName(path)));
    rootNode()->setExpanded(true);
    selectNode(node);
    cTreeView1_NodeClick(node);
    fitTreeWidth();
}

void ListsPanel::RenameItemsList() {
    QTreeWidgetItem* node = selectedNode();
    if (!node || IsMainNode(nodeKey(node))) return;
    ItemsListProperties();
}

void ListsPanel::ItemsListProperties() {
    QTreeWidgetItem* node = selectedNode();
    if (!node || IsMainNode(nodeKey(node))) return;
    ShowListProperties(node);
}

void ListsPanel::RemoveItemsList() {
    QTreeWidgetItem* root = rootNode();
    // Fewer than two lists means nothing is removed, so at least one list always remains.
    if (!root || root->childCount() < 2) return;
    QTreeWidgetItem* node = selectedNode();
    // The root has no file of its own to remove.
    if (!node || node == root) return;
    const QString path = nodeKey(node);
    // The user is asked only when the file holds records; empty lists go without a question.
    if (ListRecordCount(path) > 0 && Ask(RemoveListQuestion(path), PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    RemoveListFile(path);
    // A run converting the list keeps its rows, but writes no file back.
    for (const std::shared_ptr<ItemsList>& list : openedLists(path))
        list->forgetFile();
    m_selecting = true;
    delete node;
    m_selecting = false;
    // At least one child remains after the check above, so the last remaining list is selected and
    // opened.
    QTreeWidgetItem* next = root->childCount() > 0 ? root->child(root->childCount() - 1) : selectedNode();
    selectNode(next);
    cTreeView1_NodeClick(next);
}

void ListsPanel::ShowListProperties(QTreeWidgetItem* node) {
    if (!node) return;
    g_frmDirProperties* w = propertiesWindow();
    w->SetList(node->text(0), nodeKey(node));
    // The item count as the status bar gives it for the open list: the open list's rows as
    // shown, any other list's records as its file holds them.
    const int count =
        m_open && m_open->path() == nodeKey(node) ? m_open->count() : ListRecordCount(nodeKey(node));
    w->lblContain->setText(QString::number(count) + QStringLiteral(" Items."));
    // The root has no file, whatever a list happens to be called.
    if (IsMainNode(nodeKey(node))) {
        w->close();
        return;
    }
    w->bEditFolderName = true;
    w->txtFolderName->setEnabled(true);
    // The window is centred only when it is not already showing, so an open window stays where it
    // is.
    if (!w->isVisible()) CentreNextDialog(nullptr, false);
    w->show();
    w->raise();
    w->activateWindow();
}

void ListsPanel::SetEmptyMessageAllowed(bool allowed) {
    // Wanted and allowed are kept apart so that either can change without losing the other; the
    // overlay shows only when both hold.
    m_emptyAllowed = allowed;
    m_picEmptyMsg->setVisible(m_emptyWanted && m_emptyAllowed);
}

void ListsPanel::RefreshEmptyMessage() {
    showEmptyMessage(m_grid->RowCount() == 0);
}

void ListsPanel::showEmptyMessage(bool show) {
    m_emptyWanted = show;
    m_picEmptyMsg->setVisible(m_emptyWanted && m_emptyAllowed);
    // It is placed only when visible; the grid's resize filter places it again later.
    if (m_picEmptyMsg->isVisible()) placeEmptyMessage();
}

void ListsPanel::placeEmptyMessage() {
    m_picEmptyMsg->adjustSize();
    const QSize s = m_picEmptyMsg->size();
    // A little right of the middle, some way below the column captions.
    m_picEmptyMsg->move(qMax(0, m_grid->width() / 2 - s.width() / 2 + 200 / 15),
                        qMin(qMax(0, m_grid->height() - s.height()), 60));
}

bool ListsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid && event->type() == QEvent::Resize) placeEmptyMessage();
    // The base result is returned, so the resize still reaches the grid.
    return QWidget::eventFilter(watched, event);
}

} // namespace rb::gui
