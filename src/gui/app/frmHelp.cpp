/*
 * Shows the HTML help pages in a browser pane beside a topic list. The list has two modes. In
 * contents mode it lists the topics, and the topic of the shown page is selected whenever the
 * source changes. After a non-empty search it lists the pages that hold the words, and opening one
 * puts the cursor on the first word. Back and Forward follow the browser's own history, and each
 * button is enabled by the browser's availability signals. Clearing the search, or pressing
 * Contents, returns the list to contents mode.
 */
#include "frmHelp.h"

#include "core/settings/AppPaths.h"
#include "core/settings/HelpPages.h"
#include "core/settings/Identity.h"
#include "gui/widgets/WindowHelpers.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

namespace rb::gui {

namespace {
// Every list item keeps its page name under this role, so open() and markCurrentTopic read the
// page from the item, never from its title.
constexpr int PageRole = Qt::UserRole;
}

// Qt::Window makes the help a window of its own even when it has a parent, and WA_DeleteOnClose
// deletes it when it closes.
frmHelp::frmHelp(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(AppTitle() + QStringLiteral(" Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetFormIcon(this, QStringLiteral("AAA"));
    auto* lay = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    m_back = new QPushButton(QStringLiteral("Back"), this);
    m_back->setObjectName(QStringLiteral("cmdBack"));
    m_forward = new QPushButton(QStringLiteral("Forward"), this);
    m_forward->setObjectName(QStringLiteral("cmdForward"));
    auto* home = new QPushButton(QStringLiteral("Contents"), this);
    home->setObjectName(QStringLiteral("cmdContents"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("txtSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search the help"));
    m_search->setClearButtonEnabled(true);
    auto* find = new QPushButton(QStringLiteral("Search"), this);
    find->setObjectName(QStringLiteral("cmdSearch"));
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(home);
    bar->addStretch(1);
    bar->addWidget(m_search, 2);
    bar->addWidget(find);
    lay->addLayout(bar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* side = new QWidget(split);
    auto* sideLay = new QVBoxLayout(side);
    sideLay->setContentsMargins(0, 0, 0, 0);
    m_topicsTitle = new QLabel(side);
    m_topicsTitle->setObjectName(QStringLiteral("lblTopics"));
    m_topicsTitle->setWordWrap(true);
    m_topics = new QListWidget(side);
    m_topics->setObjectName(QStringLiteral("lstTopics"));
    sideLay->addWidget(m_topicsTitle);
    sideLay->addWidget(m_topics, 1);
    m_browser = new QTextBrowser(split);
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    m_browser->setOpenExternalLinks(true);
    // Relative page names and links are looked for in the help folder.
    m_browser->setSearchPaths({HelpDir()});
    split->addWidget(side);
    split->addWidget(m_browser);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({210, 560});
    lay->addWidget(split, 1);

    // Both start disabled; the browser's backwardAvailable and forwardAvailable signals enable
    // them once it has history.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QPushButton::setEnabled);
    // The page's address comes with the signal: the browser may not have taken it as its
    // source yet.
    connect(m_browser, &QTextBrowser::sourceChanged, this,
            [this](const QUrl& url) { markCurrentTopic(url); });
    connect(home, &QPushButton::clicked, this, [this] {
        m_search->clear();
        showContents();
        ShowPage(HelpPage::Contents);
    });
    connect(find, &QPushButton::clicked, this, [this] { Search(m_search->text()); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { Search(m_search->text()); });
    // Clearing the box (its clear button too) brings the contents back.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Only a results list is replaced; with the contents shown, erasing text leaves the list
        // alone.
        if (t.trimmed().isEmpty() && m_showingResults) showContents();
    });
    // A click or Enter on a topic opens its page; a page found by a search opens at the first
    // place that holds the first word.
    auto open = [this](QListWidgetItem* item) {
        const QString page = item ? item->data(PageRole).toString() : QString();
        if (page.isEmpty()) return;
        // Only the file name is compared, so opening the page already shown does not load it
        // again.
        if (QFileInfo(m_browser->source().toLocalFile()).fileName() != page) ShowPage(page);
        if (m_showingResults && !m_searchWords.isEmpty()) {
            m_browser->moveCursor(QTextCursor::Start);
            // For the search "video convert", the first occurrence of "video" from the page start
            // is found.
            m_browser->find(m_searchWords.section(QLatin1Char(' '), 0, 0));
        }
    };
    connect(m_topics, &QListWidget::itemClicked, this, open);
    connect(m_topics, &QListWidget::itemActivated, this, open);

    resize(780, 560);
    // The contents are filled before the first page loads, so its sourceChanged can select the
    // matching topic.
    showContents();
    ShowPage(HelpPage::Contents);
}

void frmHelp::showContents() {
    m_showingResults = false;
    m_searchWords.clear();
    m_topicsTitle->setText(QStringLiteral("Contents"));
    m_topics->clear();
    for (const HelpTopic& t : HelpContents()) {
        auto* item = new QListWidgetItem(t.title, m_topics);
        item->setData(PageRole, t.page);
    }
    // Selects the topic of the page already shown, so a return to the contents keeps the place.
    markCurrentTopic(m_browser->source());
}

void frmHelp::Search(const QString& text) {
    // A search asked for from outside shows its words in the box too.
    if (m_search->text() != text) {
        // Blocked, so the textChanged handler does not run for a text set from here.
        QSignalBlocker quiet(m_search);
        m_search->setText(text);
    }
    // Whitespace is trimmed and collapsed: "  video   convert " becomes "video convert", and
    // open() relies on this when it takes the first word.
    const QString words = text.simplified();
    if (words.isEmpty()) {
        showContents();
        return;
    }
    m_showingResults = true;
    m_searchWords = words;
    m_topics->clear();
    const QList<HelpHit> hits = SearchHelp(HelpDir(), words);
    m_topicsTitle->setText(hits.isEmpty() ? QStringLiteral("No page holds \"%1\".").arg(words)
                                          : QStringLiteral("Pages that hold \"%1\":").arg(words));
    for (const HelpHit& h : hits) {
        auto* item = new QListWidgetItem(h.title, m_topics);
        item->setData(PageRole, h.page);
    }
    // Only highlights the first hit; the page itself opens on a click or Enter.
    if (!hits.isEmpty()) m_topics->setCurrentRow(0);
}

void frmHelp::ShowPage(const QString& page) {
    QUrl url = QUrl::fromLocalFile(HelpDir() + HelpPageName(page));
    // For "scenarios.html#fields", the part after '#' ("fields") becomes the URL's fragment, so
    // the browser scrolls to that anchor.
    const int hash = page.indexOf(QLatin1Char('#'));
    if (hash >= 0) url.setFragment(page.mid(hash + 1));
    m_browser->setSource(url);
}

void frmHelp::markCurrentTopic(const QUrl& shown) {
    // A results list shows hits and not the contents, so the shown page selects nothing in it.
    if (m_showingResults) return;
    const QString current = QFileInfo(shown.toLocalFile()).fileName();
    for (int i = 0; i < m_topics->count(); ++i) {
        if (m_topics->item(i)->data(PageRole).toString() == current) {
            // The list's signals are blocked while the selection follows the page.
            QSignalBlocker block(m_topics);
            m_topics->setCurrentRow(i);
            return;
        }
    }
    // A page with no matching topic leaves no topic selected.
    m_topics->clearSelection();
}

} // namespace rb::gui
