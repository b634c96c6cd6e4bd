/*
 * Builds the Items List Properties window: a title strip, an "Information" tab with the list name,
 * a contents label, the read-only path and a link to the folder, then OK and Cancel. SetList
 * records the node text and key that OK compares the edited name against. When bEditFolderName is
 * set, OK checks the new name through CheckListRename, renames the list file, moves the stored
 * name and key on, and reports old key, new path and name to onRenamed. The link opens the folder
 * holding the path shown, offering to create it when missing.
 */
#include "g_frmDirProperties.h"

#include "core/files/FileHelpers.h"
#include "core/lists/ListFolder.h"
#include "core/settings/AppOptions.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/text/TextHelpers.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace rb::gui {

namespace {
// Sizes are given in twips. At 15 twips a pixel, 5160 by 4185 twips become a fixed 344 by 279
// pixels.
constexpr int TwipsPerPixel = 15;
} // namespace

g_frmDirProperties::g_frmDirProperties(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("g_frmDirProperties"));
    setWindowTitle(QStringLiteral("Items List Properties"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(5160 / TwipsPerPixel, 4185 / TwipsPerPixel);
    SetFormIcon(this, QStringLiteral("AAA"), false);
    // A non-empty AppColour is read as a number for the window's background. Auto-fill makes that
    // background actually painted.
    if (!AppColour.isEmpty()) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ColorFromValue(AppColour.toLongLong()));
        setPalette(pal);
        setAutoFillBackground(true);
    }

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 8);

    auto* picTitle = new TitleStrip(this);
    picTitle->setObjectName(QStringLiteral("picTitle"));
    auto* titleLay = new QHBoxLayout(picTitle);
    titleLay->setContentsMargins(8, 4, 8, 4);
    lblTitle = new QLabel(QStringLiteral("Properties"), picTitle);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    titleLay->addWidget(lblTitle);
    lay->addWidget(picTitle);
    picTitle->applyLook(lblTitle);

    cTabControl1 = new QTabWidget(this);
    cTabControl1->setObjectName(QStringLiteral("cTabControl1"));
    auto* TabGeneral = new QWidget(cTabControl1);
    TabGeneral->setObjectName(QStringLiteral("TabGeneral"));
    auto* form = new QVBoxLayout(TabGeneral);
    form->addWidget(new QLabel(QStringLiteral("Items List Name:"), TabGeneral));
    txtFolderName = new QLineEdit(TabGeneral);
    txtFolderName->setObjectName(QStringLiteral("txtFolderName"));
    form->addWidget(txtFolderName);
    form->addWidget(new QLabel(QStringLiteral("This items list contains:"), TabGeneral));
    lblContain = new QLabel(TabGeneral);
    lblContain->setObjectName(QStringLiteral("lblContain"));
    lblContain->setAlignment(Qt::AlignCenter);
    form->addWidget(lblContain);
    form->addWidget(new QLabel(QStringLiteral("Path:"), TabGeneral));
    txtPath = new QPlainTextEdit(TabGeneral);
    txtPath->setObjectName(QStringLiteral("txtPath"));
    txtPath->setReadOnly(true);
    txtPath->setFixedHeight(44);
    form->addWidget(txtPath);
    // The href is never followed. Any activated link just calls lblOpenDestFolder_Click.
    lblOpenDestFolder = new QLabel(QStringLiteral("<a href=\"#\">Open destination folder</a>"), TabGeneral);
    lblOpenDestFolder->setObjectName(QStringLiteral("lblOpenDestFolder"));
    lblOpenDestFolder->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(lblOpenDestFolder, &QLabel::linkActivated, this, &g_frmDirProperties::lblOpenDestFolder_Click);
    form->addWidget(lblOpenDestFolder);
    form->addStretch(1);
    cTabControl1->addTab(TabGeneral, QStringLiteral("Information"));
    lay->addWidget(cTabControl1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addSpacing(8);
    lay->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &g_frmDirProperties::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &g_frmDirProperties::cmdCancel_Click);
}

// Text and key are stored as given, so OK can tell a changed name from the old one and knows the
// file to rename. The key is what the path box shows.
void g_frmDirProperties::SetList(const QString& nodeText, const QString& nodeKey) {
    m_nodeText = nodeText;
    m_nodeKey = nodeKey;
    txtFolderName->setText(nodeText);
    txtPath->setPlainText(nodeKey);
}

void g_frmDirProperties::cmdOK_Click() {
    // Without rename rights, OK just closes and ignores whatever was typed in the name box.
    if (!bEditFolderName) {
        close();
        return;
    }
    // Empty, illegal and existing names show a message and keep the window open, with focus back
    // on the name box for another try. The same name closes with nothing done, and only Ok goes on
    // to the rename.
    const ListRename r = CheckListRename(m_nodeText, m_nodeKey, txtFolderName->text());
    switch (r.check) {
    case ListRenameCheck::Empty:
        MsgBox(EmptyListNameMessage());
        txtFolderName->setFocus();
        return;
    case ListRenameCheck::Illegal:
        MsgBox(IllegalListNameMessage());
        txtFolderName->setFocus();
        return;
    case ListRenameCheck::SameName:
        close();
        return;
    case ListRenameCheck::Exists:
        MsgBox(ListNameExistsMessage());
        txtFolderName->setFocus();
        return;
    case ListRenameCheck::Ok:
        break;
    }
    // The stored key and name move on to the new path and name whatever RenameListFile did.
    // onRenamed is then told both keys.
    RenameListFile(m_nodeKey, r.newPath);
    // The old key is kept before m_nodeKey is overwritten, because the callback needs it to find
    // the list.
    const QString oldKey = m_nodeKey;
    m_nodeKey = r.newPath;
    m_nodeText = r.name;
    if (onRenamed) onRenamed(oldKey, r.newPath, r.name);
    close();
}

void g_frmDirProperties::cmdCancel_Click() {
    close();
}

void g_frmDirProperties::lblOpenDestFolder_Click() {
    // This is the parent of the path shown, with a trailing slash. When it comes back empty, the
    // link does nothing.
    const QString folder = WithTrailingSlash(GetParentFolder(txtPath->toPlainText()));
    if (folder.isEmpty()) return;
    if (!FolderExists(folder)) {
        const QString question = QStringLiteral("The folder ") + folder + QStringLiteral(" does not exist.") +
                                 QString(44, QLatin1Char(' ')) +
                                 QStringLiteral("\n\nWould you like to create it?");
        // Any answer but Yes leaves things as they are. A nonzero result from MakeFolder counts as
        // failure, and the folder is not opened.
        if (Ask(question, PromptButtons::YesNo) != PromptAnswer::Yes) return;
        if (MakeFolder(folder) != 0) {
            MsgBox(QStringLiteral("The path: ") + folder + QStringLiteral(" cannot be created."));
            return;
        }
    }
    // The folder goes to the desktop's default handler for local folders.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace rb::gui
