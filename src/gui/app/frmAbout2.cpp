/*
 * Builds the About dialog: a title strip, a two-tab bar, and an "About" page and a "Credits" page.
 * Both pages sit in the same layout, and showPage shows one and hides the other. The tab bar holds
 * no pages of its own; each tab's data holds a page key, and a change of tab passes that key to
 * showPage. The credits are read from credits.txt in the data folder, and a placeholder in them is
 * filled with the site address.
 */
#include "frmAbout2.h"

#include "core/files/FileHelpers.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "gui/widgets/AppIcons.h"
#include "gui/widgets/LinkLabel.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"
#include "media/MediaVersion.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>

namespace rb::gui {

namespace {
// Makes a named link label that keeps its address in the "url" property and opens it in the
// desktop's default handler when clicked.
LinkLabel* link(const QString& text, const QString& url, const char* name, QWidget* parent) {
    auto* l = new LinkLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setProperty("url", url);
    QObject::connect(l, &LinkLabel::clicked, l, [url] { QDesktopServices::openUrl(QUrl(url)); });
    return l;
}
} // namespace

QString frmAbout2::CreditsText() {
    // A missing or unreadable file gives whatever ReadTextFile returns; replace() then changes
    // nothing.
    QString text = ReadTextFile(DataDir() + QStringLiteral("credits.txt"));
    return text.replace(QStringLiteral("[PROG_COMPANY_URL]"), SiteAddress);
}

frmAbout2::frmAbout2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout2"));
    setWindowTitle(QStringLiteral("About"));
    // With only the title hint, the title bar is asked for without its system buttons, so the
    // dialog is left through OK or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetFormIcon(this, QStringLiteral("AAA"));
    auto* root = new QVBoxLayout(this);
    // No top or side margin, so the title strip reaches the dialog's edges; 8 pixels below keep
    // the OK row off the bottom edge.
    root->setContentsMargins(0, 0, 0, 8);

    auto* picTitle = new TitleStrip(this);
    picTitle->setObjectName(QStringLiteral("picTitle"));
    auto* titleLay = new QHBoxLayout(picTitle);
    titleLay->setContentsMargins(12, 10, 12, 10);
    auto* icon = new QLabel(picTitle);
    icon->setPixmap(AppIcon(QStringLiteral("AAA")).pixmap(32, 32));
    titleLay->addWidget(icon);
    auto* lblTitle = new QLabel(AppTitle(), picTitle);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont f = lblTitle->font();
    f.setBold(true);
    // Scales the title font: a 9-point base font becomes 12.6 points.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    lblTitle->setFont(f);
    titleLay->addWidget(lblTitle, 1);
    root->addWidget(picTitle);
    picTitle->applyLook(lblTitle);
    // Without a title colour of its own the strip takes the application colour.
    if (g_Options.View.lAppColor == 0 && !AppColour.isEmpty())
        picTitle->setColours(ColorFromValue(AppColour.toLongLong()),
                             ColorFromValue(g_Options.View.lTextColor));

    // The captions carry trailing spaces for width, so the tab data ("About", "Credits") is what
    // showPage compares, never the caption.
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("cTabControl1"));
    m_tabs->addTab(AppIcon(QStringLiteral("AAA")), QStringLiteral("About   "));
    m_tabs->setTabData(0, QStringLiteral("About"));
    m_tabs->addTab(AppIcon(QStringLiteral("document_music")), QStringLiteral("Credits        "));
    m_tabs->setTabData(1, QStringLiteral("Credits"));
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(10, 6, 10, 0);
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    root->addLayout(tabRow);

    m_picAbout = new QWidget(this);
    m_picAbout->setObjectName(QStringLiteral("picAbout"));
    auto* about = new QVBoxLayout(m_picAbout);
    about->setContentsMargins(16, 10, 16, 10);
    auto* lblAppName = new QLabel(AppTitle(), m_picAbout);
    lblAppName->setObjectName(QStringLiteral("lblAppName"));
    QFont nf = lblAppName->font();
    nf.setBold(true);
    lblAppName->setFont(nf);
    about->addWidget(lblAppName);
    auto* lblVersionInside = new QLabel(QStringLiteral("Inside version:") + QLatin1Char(' ') + InsideVersion, m_picAbout);
    lblVersionInside->setObjectName(QStringLiteral("lblVersionInside"));
    about->addWidget(lblVersionInside);
    auto* lblDesc = new QLabel(ProductDescription, m_picAbout);
    lblDesc->setObjectName(QStringLiteral("lblDesc"));
    lblDesc->setWordWrap(true);
    about->addWidget(lblDesc);
    // Disabled only to draw the library versions greyed out.
    auto* engine = new QLabel(QString::fromStdString(media::LibraryVersions()), m_picAbout);
    engine->setObjectName(QStringLiteral("lblEngine"));
    engine->setEnabled(false);
    about->addWidget(engine);
    about->addSpacing(8);
    about->addWidget(link(AppTitle() + QStringLiteral(" - Home Page"), HomePageAddress, "lblHomePage", m_picAbout));
    about->addWidget(link(SiteAddress, SiteAddress, "lblSite", m_picAbout));
    about->addWidget(link(QStringLiteral("Support"), SupportAddress, "lblSupport", m_picAbout));
    about->addWidget(link(QStringLiteral("Products"), SiteAddress + QLatin1Char('/'), "lblProducts", m_picAbout));
    about->addWidget(link(QStringLiteral("Developer? - Click here for this product ActiveX"),
                          SiteAddress + QStringLiteral("/developers"), "lblDeveloper", m_picAbout));
    about->addStretch(1);
    // Both pages take stretch 1, so the one showPage leaves visible takes all the space under the
    // tab bar.
    root->addWidget(m_picAbout, 1);

    m_picCredits = new QWidget(this);
    m_picCredits->setObjectName(QStringLiteral("picCredits"));
    auto* credits = new QVBoxLayout(m_picCredits);
    credits->setContentsMargins(16, 10, 16, 10);
    auto* txtCredit = new QPlainTextEdit(CreditsText(), m_picCredits);
    txtCredit->setObjectName(QStringLiteral("txtCredit"));
    txtCredit->setReadOnly(true);
    credits->addWidget(txtCredit);
    root->addWidget(m_picCredits, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    buttons->setContentsMargins(10, 0, 10, 0);
    root->addLayout(buttons);

    // Connected only after both pages exist: adding the first tab already makes it current and
    // emits currentChanged, and an earlier connection would call showPage with m_picAbout still
    // unset.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) { showPage(m_tabs->tabData(i).toString()); });
    // No signal arrives for the tab that is already current, so the first page is chosen here.
    showPage(QStringLiteral("About"));
    // A fixed size, so the dialog cannot be resized.
    setFixedSize(460, 400);
}

// Any key other than "About" or "Credits" hides both pages.
void frmAbout2::showPage(const QString& key) {
    m_picAbout->setVisible(key == QLatin1String("About"));
    m_picCredits->setVisible(key == QLatin1String("Credits"));
}

} // namespace rb::gui
