/*
 * Builds the options dialog: a tree of four page names on the left, and the four pages stacked in
 * one grid cell with only one shown at a time. GetOptions fills the controls from the stored
 * options and also replaces g_Options with them; fromControls turns the controls back into an
 * AppOptions. OK checks the default tags, writes the options on a worker thread, and saveEnded
 * either reports the failure or reloads, signals and closes. While a save runs, done() refuses to
 * close the dialog. The Test button plays the chosen end sound through a media player created on
 * first use.
 */
#include "frmOptions.h"

#include "core/lists/ItemRange.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/text/TextHelpers.h"
#include "gui/widgets/AppIcons.h"
#include "gui/widgets/ColorSwatch.h"
#include "gui/widgets/CommDialog.h"
#include "gui/widgets/LinkLabel.h"
#include "gui/widgets/PathHistoryCombo.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"

#include <QAudioOutput>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

namespace rb::gui {

namespace {
QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
QLabel* heading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}
// Gives the widget its object name and returns the same pointer, so that creating and naming fit
// in one expression. nodeClick finds the pages by these "fro…" names.
template <class T> T* named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

// buildUi must run before GetOptions, which writes into the controls it creates. nodeClick then
// hides every page except General.
frmOptions::frmOptions(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    // Only a title and a close button are asked for, so the dialog has no minimise, maximise or
    // help buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetFormIcon(this, QStringLiteral("gears"));
    buildUi();
    // Loading: the explanation of the tags, every option, then the first page.
    m_lblTagsExplanation->setText(QStringLiteral("Explanation:\r\n\r\n"
                                                 "[file_name] - The source file name.\r\n"
                                                 "[source_extension] - The source file extension.\r\n"
                                                 "[convert_extension] - The destination file extension.\r\n"
                                                 "[123] - The item to convert number.\r\n"));
    GetOptions();
    nodeClick(m_tree->topLevelItem(0));
    // The history's newest entry is usually a destination folder; the box keeps showing the
    // items lists folder the options hold.
    const QString itemsDir = m_txtToPath->currentText();
    FillCombInLast(m_txtToPath);
    // If the combo holds no text, the default items folder is shown instead.
    m_txtToPath->setEditText(itemsDir.isEmpty() ? DefaultItemsMainDir() : itemsDir);
    // Each dimension takes the larger of the size hint and the minimum: a 700×380 hint gives a
    // fixed 700×400 dialog.
    setFixedSize(sizeHint().expandedTo(QSize(620, 400)));
}

frmOptions::~frmOptions() {
    // Stops a test sound that is still playing when the dialog goes away.
    stopSound();
    // A save still running finishes on its own; only the cursor it set is this window's.
    if (m_saving) QGuiApplication::restoreOverrideCursor();
}

void frmOptions::buildUi() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);

    m_picTitle = named(new TitleStrip(this), "picTitle");
    auto* titleLay = new QHBoxLayout(m_picTitle);
    titleLay->setContentsMargins(12, 8, 12, 8);
    m_lblTitle = named(new QLabel(m_picTitle), "lblTitle");
    QFont tf = m_lblTitle->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.3);
    m_lblTitle->setFont(tf);
    titleLay->addWidget(m_lblTitle);
    root->addWidget(m_picTitle);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(8, 4, 8, 4);
    m_tree = named(new QTreeWidget(this), "cTreeView1");
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setFixedWidth(130);
    // The icon names run in the same order as the page names in the loop below, and one counter
    // indexes both lists, so a new page needs an icon here too.
    const char* pageIcons[] = {"gears", "document_music", "colors", "document_pulse"};
    int i = 0;
    for (const char* name : {"General", "Events", "View", "IDv Tags"}) {
        auto* node = new QTreeWidgetItem(m_tree, {QString::fromLatin1(name)});
        // The untranslated page name is stored as item data, and OpenPage matches against this
        // data, not the shown text.
        node->setData(0, Qt::UserRole, QString::fromLatin1(name));
        node->setIcon(0, AppIcon(QString::fromLatin1(pageIcons[i++])));
    }
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { nodeClick(n); });
    body->addWidget(m_tree);

    auto* pageHost = new QWidget(this);
    auto* pageLay = new QGridLayout(pageHost);
    pageLay->setContentsMargins(8, 0, 0, 0);
    // The order matches the tree. The pages are built without a parent and are placed under the
    // host below.
    m_pages = {buildGeneralPage(), buildEventsPage(), buildViewPage(), buildTagsPage()};
    // All pages share one place; only one shows at a time.
    for (QWidget* p : m_pages) {
        p->setParent(pageHost);
        pageLay->addWidget(p, 0, 0);
    }
    body->addWidget(pageHost, 1);
    root->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cmdOK = named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    m_cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    // As the default button, OK is pressed when Enter is hit anywhere in the dialog.
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    buttons->setContentsMargins(8, 0, 8, 0);
    root->addLayout(buttons);
}

QWidget* frmOptions::buildGeneralPage() {
    auto* page = named(new QWidget, "froGeneral");
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(heading(QStringLiteral("General:"), page));
    lay->addWidget(new QLabel(QStringLiteral("Items List Main Directory:"), page));
    auto* pathRow = new QHBoxLayout;
    m_txtToPath = named(new QComboBox(page), "txtToPath");
    m_txtToPath->setEditable(true);
    m_txtToPath->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pathRow->addWidget(m_txtToPath, 1);
    auto* browse = named(new QPushButton(QStringLiteral("..."), page), "cmdSelectPath");
    browse->setToolTip(QStringLiteral("Select a new directory"));
    browse->setFixedWidth(32);
    connect(browse, &QPushButton::clicked, this, [this] { SelectDestinationFolder(m_txtToPath, this); });
    pathRow->addWidget(browse);
    lay->addLayout(pathRow);
    auto* openRow = new QHBoxLayout;
    auto* folderIcon = new QLabel(page);
    folderIcon->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(16, 16));
    openRow->addWidget(folderIcon);
    auto* link =
        named(new LinkLabel(QStringLiteral("Open destination folder"), page), "lblOpenDestinationFolder");
    connect(link, &LinkLabel::clicked, this, [this] { OpenDestinationFolder(m_txtToPath); });
    openRow->addWidget(link);
    openRow->addStretch(1);
    lay->addLayout(openRow);
    m_chkOpenAddMenu = named(
        new QCheckBox(QStringLiteral("Open Add menu when click on \u2018Add\u2019"), page), "chkOpenAddMenu");
    m_chkDisplaySplash =
        named(new QCheckBox(QStringLiteral("Display splash screen"), page), "chkDisplaySplash");
    m_chkCloseAddWindow = named(new QCheckBox(QStringLiteral("Close 'Add' window after adding files"), page),
                                "chkCloseAddWindowAfterAddingFiles");
    lay->addWidget(m_chkOpenAddMenu);
    lay->addWidget(m_chkDisplaySplash);
    lay->addWidget(m_chkCloseAddWindow);
    lay->addWidget(separator(page));
    lay->addWidget(new QLabel(QStringLiteral("Video Player:"), page));
    m_ptnDirectShow =
        named(new QRadioButton(QStringLiteral("Based on MS-DirectShow"), page), "ptnBasedonMSDirectShow");
    m_ptnFFMpeg = named(new QRadioButton(QStringLiteral("Based on FFMPEG"), page), "ptnBasedonFFMpeg");
    lay->addWidget(m_ptnDirectShow);
    lay->addWidget(m_ptnFFMpeg);
    lay->addWidget(separator(page));
    // Auto converts a picture one item at a time (its encoder uses every core already) and
    // sound on every core, one item each.
    auto* atOnceRow = new QHBoxLayout;
    atOnceRow->addWidget(new QLabel(QStringLiteral("Items converted at once:"), page));
    m_cboItemsAtOnce = named(new QComboBox(page), "cboItemsAtOnce");
    // "Auto" carries the data 0. The numbered entries run from 1 to the larger of 8 and the core
    // count: 1–8 on a 4-core machine, 1–16 on a 16-core one. The data is what gets saved, not the
    // text.
    m_cboItemsAtOnce->addItem(QStringLiteral("Auto"), 0);
    for (int n = 1; n <= qMax(8, QThread::idealThreadCount()); ++n)
        m_cboItemsAtOnce->addItem(QString::number(n), n);
    atOnceRow->addWidget(m_cboItemsAtOnce);
    atOnceRow->addStretch(1);
    lay->addLayout(atOnceRow);
    lay->addStretch(1);
    return page;
}

QWidget* frmOptions::buildEventsPage() {
    auto* page = named(new QWidget, "froEvents");
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(heading(QStringLiteral("The default events when the converting process has done:"), page));
    m_chkPlaySound = named(new QCheckBox(QStringLiteral("Play sound"), page), "chkPlaySound");
    connect(m_chkPlaySound, &QCheckBox::toggled, this, &frmOptions::chkPlaySound_Click);
    lay->addWidget(m_chkPlaySound);
    auto* soundRow = new QHBoxLayout;
    soundRow->setContentsMargins(20, 0, 0, 0);
    m_txtPlayAtEnd = named(new QLineEdit(page), "txtPlayAtEnd");
    // The box shows only the file name and cannot be typed in. The full path lives in m_soundPath
    // and in the tooltip, and the Add button changes it through chooseSound.
    m_txtPlayAtEnd->setReadOnly(true);
    m_cmdAddSound = named(new QPushButton(QStringLiteral("Add"), page), "cmdAddSound");
    m_cmdTestSound = named(new QPushButton(QStringLiteral("Test"), page), "cmdTestSound");
    connect(m_cmdAddSound, &QPushButton::clicked, this, &frmOptions::cmdAddSound_Click);
    connect(m_cmdTestSound, &QPushButton::clicked, this, &frmOptions::cmdTestSound_Click);
    soundRow->addWidget(m_txtPlayAtEnd, 1);
    soundRow->addWidget(m_cmdAddSound);
    soundRow->addWidget(m_cmdTestSound);
    lay->addLayout(soundRow);
    lay->addWidget(separator(page));
    m_chkNoticeApp = named(new QCheckBox(QStringLiteral("Notice application "), page), "chkNoticeApp");
    lay->addWidget(m_chkNoticeApp);
    auto* noticeRow = new QHBoxLayout;
    noticeRow->setContentsMargins(20, 0, 0, 0);
    m_txtAppNotice = named(new QPlainTextEdit(page), "txtAppNotice");
    m_txtAppNotice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtAppNotice->setFixedHeight(56);
    noticeRow->addWidget(m_txtAppNotice, 1);
    // The command is tried at the end of a batch; this button has no action of its own.
    auto* testApp = named(new QPushButton(QStringLiteral("Test"), page), "cmdTestApp");
    noticeRow->addWidget(testApp, 0, Qt::AlignTop);
    lay->addLayout(noticeRow);
    lay->addWidget(separator(page));
    m_chkOpenDestFolder =
        named(new QCheckBox(QStringLiteral("Open destination folder"), page), "chkOpenDestFolder");
    m_chkTurnOffComputer =
        named(new QCheckBox(QStringLiteral("Turn off computer"), page), "chkTurnOffComputer");
    lay->addWidget(m_chkOpenDestFolder);
    lay->addWidget(m_chkTurnOffComputer);
    lay->addStretch(1);
    return page;
}

QWidget* frmOptions::buildViewPage() {
    auto* page = named(new QWidget, "froView");
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(heading(QStringLiteral("General view settings:"), page));
    m_chkDisplayTitle = named(new QCheckBox(QStringLiteral("Display Title"), page), "chkDisplayTitle");
    m_chkDisplayPlayer = named(new QCheckBox(QStringLiteral("Display player"), page), "chkDisplayPlayer");
    m_chkDisplayGridHotTrack =
        named(new QCheckBox(QStringLiteral("Display grid hot track"), page), "chkDisplayGridHotTrack");
    m_chkDisplayGridLine =
        named(new QCheckBox(QStringLiteral("Display grid lines"), page), "chkDisplayGridLine");
    for (QCheckBox* c :
         {m_chkDisplayTitle, m_chkDisplayPlayer, m_chkDisplayGridHotTrack, m_chkDisplayGridLine})
        lay->addWidget(c);
    lay->addWidget(separator(page));
    auto* colours = new QFormLayout;
    m_picColor = named(new ColorSwatch(page), "picColor");
    m_picTextColor = named(new ColorSwatch(page), "picTextColor");
    colours->addRow(QStringLiteral("Application Color"), m_picColor);
    colours->addRow(QStringLiteral("Font Color"), m_picTextColor);
    connect(m_picColor, &ColorSwatch::clicked, this, [this] {
        // -1 means the colour dialog gave no colour, and then nothing changes.
        const qint64 c = ShowColorDialog(this, true);
        if (c != -1) chooseAppColor(static_cast<qint32>(c));
    });
    connect(m_picTextColor, &ColorSwatch::clicked, this, [this] {
        const qint64 c = ShowColorDialog(this, true);
        if (c != -1) chooseTextColor(static_cast<qint32>(c));
    });
    lay->addLayout(colours);
    lay->addStretch(1);
    return page;
}

QWidget* frmOptions::buildTagsPage() {
    auto* page = named(new QWidget, "froIDvTags");
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(heading(QStringLiteral("Default IDv tags:"), page));
    auto* form = new QFormLayout;
    m_txtIDvTitle = named(new QLineEdit(page), "txtIDvTitle");
    m_txtIDvAuthor = named(new QLineEdit(page), "txtIDvAuthor");
    m_txtIDvComment = named(new QLineEdit(page), "txtIDvComment");
    form->addRow(QStringLiteral("Tag Title:"), m_txtIDvTitle);
    form->addRow(QStringLiteral("Tag Author:"), m_txtIDvAuthor);
    form->addRow(QStringLiteral("Tag Comment:"), m_txtIDvComment);
    lay->addLayout(form);
    // The text is set by the constructor once the page exists.
    m_lblTagsExplanation = named(new QLabel(page), "lblTagsExplanation");
    m_lblTagsExplanation->setWordWrap(true);
    lay->addWidget(m_lblTagsExplanation);
    lay->addStretch(1);
    return page;
}

void frmOptions::HideAllPages() {
    for (QWidget* p : m_pages)
        p->hide();
}

// The page shown is the one named "fro" plus the node text without spaces: "IDv Tags" gives
// "froIDvTags". A null node changes nothing.
void frmOptions::nodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    HideAllPages();
    const QString name = node->text(0);
    m_lblTitle->setText(name);
    // remove() works in place, so it is applied to a copy and the node's text stays as it was.
    QString pageName = QStringLiteral("fro") + QString(name).remove(QLatin1Char(' '));
    for (QWidget* p : m_pages)
        if (p->objectName() == pageName) p->show();
    // Keeps the tree's highlight in step when the page is chosen by code (the constructor or
    // OpenPage) rather than by a click.
    m_tree->setCurrentItem(node);
}

// A name that matches no page's stored data leaves the current page showing.
void frmOptions::OpenPage(const QString& name) {
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (m_tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == name)
            nodeClick(m_tree->topLevelItem(i));
}

// isHidden is true only for a widget hidden on purpose, so this works before the dialog is shown.
// It returns the title text while any page is not hidden, and an empty string otherwise.
QString frmOptions::currentPage() const {
    for (QWidget* p : m_pages)
        if (!p->isHidden()) return m_lblTitle->text();
    return {};
}

void frmOptions::applyTitleColours(qint32 back, qint32 text) {
    // m_picTitle is always made as a TitleStrip in buildUi, which is why the static_cast holds.
    auto* strip = static_cast<TitleStrip*>(m_picTitle);
    strip->applyLook(m_lblTitle);
    strip->setColours(ColorFromValue(back), ColorFromValue(text));
}

void frmOptions::GetOptions() {
    const AppOptions o = LoadOptions();
    m_chkCloseAddWindow->setChecked(o.General.bCloseAddWindow);
    m_chkDisplayPlayer->setChecked(o.View.bDisplayPlayer);
    m_chkDisplayGridHotTrack->setChecked(o.View.bDisplayGridHotTrack);
    m_chkDisplayTitle->setChecked(o.View.bDisplayTitle);
    m_chkDisplayGridLine->setChecked(o.View.bDisplayGridLine);
    m_picColor->setValue(o.View.lAppColor);
    m_picTextColor->setValue(o.View.lTextColor);
    (o.General.lVideoPlayerMode == 1 ? m_ptnDirectShow : m_ptnFFMpeg)->setChecked(true);
    if (m_txtToPath->findText(o.General.sItemsMainDir) < 0) FillCombInLast(m_txtToPath);
    m_txtToPath->setEditText(o.General.sItemsMainDir);
    m_chkDisplaySplash->setChecked(o.General.bDisplaySplash);
    m_chkOpenAddMenu->setChecked(o.General.bOpenAddMenu);
    // A stored count that is not in the list, such as 12 on a machine whose list stops at 8, is
    // added as an entry. It then stays selected and is saved back unchanged.
    if (m_cboItemsAtOnce->findData(o.General.lItemsAtOnce) < 0)
        m_cboItemsAtOnce->addItem(QString::number(o.General.lItemsAtOnce), o.General.lItemsAtOnce);
    m_cboItemsAtOnce->setCurrentIndex(m_cboItemsAtOnce->findData(o.General.lItemsAtOnce));
    m_chkOpenDestFolder->setChecked(o.Events.bOpenDestFolder);
    m_chkTurnOffComputer->setChecked(o.Events.bTurnOffComputer);
    m_chkPlaySound->setChecked(o.Events.bPlaySound);
    // setChecked emits toggled only when the state changes, so the enabling of the sound controls
    // is applied here directly as well.
    chkPlaySound_Click();
    // An empty stored path falls back to the default end sound.
    chooseSound(o.Events.sPlayAtEnd);
    m_chkNoticeApp->setChecked(o.Events.bNoticeApp);
    m_txtAppNotice->setPlainText(o.Events.sAppNotice);
    m_txtIDvTitle->setText(o.IDvTags.sTitle);
    m_txtIDvAuthor->setText(o.IDvTags.sAuthor);
    m_txtIDvComment->setText(o.IDvTags.sComment);
    // fromControls starts from g_Options, so options without a control here come through a save
    // unchanged.
    g_Options = o;
    applyTitleColours(o.View.lAppColor, o.View.lTextColor);
    // An empty AppColour keeps the palette's own window colour; otherwise the value is read as a
    // number and turned into a colour.
    const QColor bg =
        AppColour.isEmpty() ? palette().color(QPalette::Window) : ColorFromValue(AppColour.toLongLong());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, bg);
    setPalette(pal);
}

AppOptions frmOptions::fromControls() const {
    // Starting from a copy of g_Options keeps every field that has no control on this dialog.
    AppOptions o = g_Options;
    o.General.bCloseAddWindow = m_chkCloseAddWindow->isChecked();
    o.General.bDisplaySplash = m_chkDisplaySplash->isChecked();
    o.General.bOpenAddMenu = m_chkOpenAddMenu->isChecked();
    o.General.lVideoPlayerMode = m_ptnDirectShow->isChecked() ? 1 : 0;
    o.General.sItemsMainDir = m_txtToPath->currentText();
    o.General.lItemsAtOnce = m_cboItemsAtOnce->currentData().toInt();
    o.View.bDisplayPlayer = m_chkDisplayPlayer->isChecked();
    o.View.bDisplayGridLine = m_chkDisplayGridLine->isChecked();
    o.View.bDisplayGridHotTrack = m_chkDisplayGridHotTrack->isChecked();
    o.View.bDisplayTitle = m_chkDisplayTitle->isChecked();
    o.View.lAppColor = m_picColor->value();
    o.View.lTextColor = m_picTextColor->value();
    o.Events.bOpenDestFolder = m_chkOpenDestFolder->isChecked();
    o.Events.bTurnOffComputer = m_chkTurnOffComputer->isChecked();
    o.Events.bPlaySound = m_chkPlaySound->isChecked();
    // The sound comes from m_soundPath, because the line edit shows only the file name.
    o.Events.sPlayAtEnd = m_soundPath;
    o.Events.bNoticeApp = m_chkNoticeApp->isChecked();
    o.Events.sAppNotice = m_txtAppNotice->toPlainText();
    o.IDvTags.sTitle = m_txtIDvTitle->text();
    o.IDvTags.sAuthor = m_txtIDvAuthor->text();
    o.IDvTags.sComment = m_txtIDvComment->text();
    return o;
}

// A second press while a save is under way is ignored.
void frmOptions::cmdOK_Click() {
    if (m_saving) return;
    const AppOptions o = fromControls();
    // The default tags go into every item added, and an item's record cannot keep the list
    // file's markup.
    ItemRecord probe;
    // The tags are tried on a throwaway record. A non-empty string is the refusal message: nothing
    // is saved and the dialog stays open.
    if (const QString refusal = ApplyTags(probe, o.IDvTags.sTitle, o.IDvTags.sAuthor, o.IDvTags.sComment);
        !refusal.isEmpty()) {
        MsgBox(refusal);
        return;
    }
    // The flag goes up before the worker starts, so done() refuses to close the dialog until
    // saveEnded has run.
    setSaving(true);
    // The store may be held by another process: the wait for its lock happens on a worker,
    // so the window keeps painting and its timers keep running meanwhile.
    auto result = std::make_shared<StoreResult>(StoreResult::Failed);
    QThread* worker = QThread::create([o, result] { *result = WriteStoredOptions(o); });
    connect(worker, &QThread::finished, this, [this, o, result] { saveEnded(o, *result); });
    // The thread object frees itself after it finishes, whether or not the dialog is still there.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void frmOptions::saveEnded(const AppOptions& o, StoreResult result) {
    setSaving(false);
    // A result other than Written leaves the dialog open with the controls as the user set them.
    if (result != StoreResult::Written) {
        // Nothing was stored: the controls keep what the user chose, so OK can be pressed again.
        MsgBox(SettingsNotSavedMessage(result));
        emit saveFinished(false);
        return;
    }
    // The comparison uses g_Options before it is updated. The two fields are set before the
    // signal, so a handler of itemsMainDirChanged already finds the new folder in g_Options.
    const bool dirChanged = o.General.sItemsMainDir != g_Options.General.sItemsMainDir;
    g_Options.General.sItemsMainDir = o.General.sItemsMainDir;
    g_Options.General.lVideoPlayerMode = o.General.lVideoPlayerMode;
    if (dirChanged) emit itemsMainDirChanged(o.General.sItemsMainDir);
    // Reloads from the store, so the controls and g_Options match what was written. This replaces
    // g_Options once more, and the next line copies the folder back from the combo, which
    // GetOptions has just set.
    GetOptions();
    g_Options.General.sItemsMainDir = m_txtToPath->currentText();
    emit optionsApplied();
    emit saveFinished(true);
    // setSaving(false) has already run, so done() lets this accept close the dialog.
    accept();
}

// Each true is followed by one false, which keeps the override cursor pushed and popped in pairs.
// The destructor pops it if the dialog goes while still saving.
void frmOptions::setSaving(bool saving) {
    m_saving = saving;
    m_cmdOK->setEnabled(!saving);
    m_cmdCancel->setEnabled(!saving);
    if (saving)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void frmOptions::cmdCancel_Click() {
    reject();
}

// Cancel, Escape and the close button all come through here, so none of them closes the dialog
// during a save.
void frmOptions::done(int result) {
    // A save in progress decides for itself whether the window closes.
    if (m_saving) return;
    stopSound();
    QDialog::done(result);
}

void frmOptions::chkPlaySound_Click() {
    const bool on = m_chkPlaySound->isChecked();
    m_txtPlayAtEnd->setEnabled(on);
    m_cmdAddSound->setEnabled(on);
    m_cmdTestSound->setEnabled(on);
}

void frmOptions::chooseSound(const QString& fullPath) {
    // An empty path falls back to the default end sound. The box shows the file name and the
    // tooltip shows the whole path.
    m_soundPath = fullPath.isEmpty() ? DefaultEndSound() : fullPath;
    m_txtPlayAtEnd->setText(GetFileName(m_soundPath));
    m_txtPlayAtEnd->setToolTip(m_soundPath);
}

void frmOptions::cmdAddSound_Click() {
    DialogRequest& req = Request();
    req.title = QStringLiteral("Select files");
    req.initialDir = QStringLiteral("/usr/share/sounds");
    req.filter = {{QStringLiteral("media files (*.wav; *.mp3)"), QStringLiteral("*.wav; *.mp3")},
                  {QStringLiteral("mp3 (*.mp3)"), QStringLiteral("*.mp3")},
                  {QStringLiteral("wav (*.wav)"), QStringLiteral("*.wav")}};
    const DialogResult r = ShowOpenDialog(this, true);
    // The request returned by Request() is reused, so the start folder is cleared here to keep it
    // from carrying over to the next dialog.
    req.initialDir.clear();
    if (r.cancelled || r.names.isEmpty()) return;
    // Cancelling, or choosing no file, keeps the current sound. An empty folder is taken as "/":
    // folder "" and name "a.wav" join as "/" and "a.wav".
    chooseSound(JoinPath(r.folder.isEmpty() ? QStringLiteral("/") : r.folder, r.names.first()));
}

void frmOptions::cmdTestSound_Click() {
    // The player and its audio output are created on the first Test and are children of the
    // dialog.
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    // Stopping first makes a second press restart the sound from the beginning.
    m_player->stop();
    m_player->setSource(QUrl::fromLocalFile(m_soundPath));
    m_player->play();
}

void frmOptions::stopSound() {
    if (m_player) m_player->stop();
}

void frmOptions::chooseAppColor(qint32 value) {
    m_picColor->setValue(value);
    applyTitleColours(value, m_picTextColor->value());
}

void frmOptions::chooseTextColor(qint32 value) {
    m_picTextColor->setValue(value);
    applyTitleColours(m_picColor->value(), value);
    // Unlike the background colour, the text colour is also signalled at once; the main window
    // uses it to recolour its own title strip before OK is pressed.
    emit textColorPicked(value);
}

} // namespace rb::gui
