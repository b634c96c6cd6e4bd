/*
 * Tests work the help window as a user would: they click contents entries and links in the
 * browser, press Back and Forward, and type searches, then check the page shown by its name.
 * shownPage turns the browser's local source file into a page name through HelpPageName. clickLink
 * finds a link's text fragment and clicks its middle in the viewport. rows reads the topic list's
 * texts in order. Each test runs under a temporary home.
 */
#include "core/settings/HelpPages.h"
#include "gui/app/frmHelp.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::gui;

namespace {
QString shownPage(frmHelp& help) {
    return HelpPageName(help.browser()->source().toLocalFile());
}

// Clicks the first link of the shown page whose address is `href`, where a user would.
bool clickLink(frmHelp& help, const QString& href) {
    // Walks every block and fragment of the shown document; a fragment whose character format
    // carries `href` as its anchor is the link's text.
    QTextBrowser* b = help.browser();
    for (QTextBlock block = b->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().anchorHref() != href) continue;
            QTextCursor c(b->document());
            // The cursor goes to the middle of the fragment and is scrolled into view, so the
            // centre of its rectangle lies on the link in viewport coordinates. If no fragment
            // matches, the function returns false and nothing is clicked.
            c.setPosition(f.position() + f.length() / 2);
            b->setTextCursor(c);
            b->ensureCursorVisible();
            const QPoint at = b->cursorRect(c).center();
            QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, at);
            return true;
        }
    }
    return false;
}

QStringList rows(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}
} // namespace

TEST(HelpWindow, ContentsLinksBackAndForward) {
    test::TempHome home;
    frmHelp help;
    help.show();
    auto* topics = help.findChild<QListWidget*>("lstTopics");
    auto* back = help.findChild<QPushButton*>("cmdBack");
    auto* forward = help.findChild<QPushButton*>("cmdForward");
    ASSERT_TRUE(topics && back && forward);
    EXPECT_EQ(help.findChild<QLabel*>("lblTopics")->text(), "Contents");
    // The contents list has one row per HelpContents entry. The start page is index.html with
    // "Contents" current, and Back is off because there is no history yet.
    ASSERT_EQ(topics->count(), HelpContents().size());
    EXPECT_EQ(shownPage(help), "index.html");
    ASSERT_TRUE(topics->currentItem());
    EXPECT_EQ(topics->currentItem()->text(), "Contents");
    EXPECT_FALSE(back->isEnabled());

    // A topic of the contents list, then a link of that page.
    const auto scenarios = topics->findItems("Converting scenarios", Qt::MatchExactly);
    ASSERT_EQ(scenarios.size(), 1);
    QTest::mouseClick(topics->viewport(), Qt::LeftButton, {}, topics->visualItemRect(scenarios[0]).center());
    EXPECT_EQ(shownPage(help), "scenarios.html");
    EXPECT_TRUE(help.browser()->toPlainText().contains("Destination Format:"));
    // The link's address is escaped with %20, and the page name comes back unescaped; the topic
    // list follows the page shown.
    ASSERT_TRUE(clickLink(help, "Video%20Joiner.html"));
    EXPECT_EQ(shownPage(help), "Video Joiner.html");
    EXPECT_EQ(topics->currentItem()->text(), "Video Joiner");

    // The history is index, scenarios, Video Joiner: Back twice reaches index, Forward twice
    // returns, and Forward turns off at the end.
    back->click();
    EXPECT_EQ(shownPage(help), "scenarios.html");
    EXPECT_TRUE(forward->isEnabled());
    back->click();
    EXPECT_EQ(shownPage(help), "index.html");
    forward->click();
    forward->click();
    EXPECT_EQ(shownPage(help), "Video Joiner.html");
    EXPECT_FALSE(forward->isEnabled());

    // A link to a place on another page.
    help.ShowPage("converting.html");
    // The part after '#' stays in the browser's source as its fragment.
    ASSERT_TRUE(clickLink(help, "adding.html#properties"));
    EXPECT_EQ(shownPage(help), "adding.html");
    EXPECT_EQ(help.browser()->source().fragment(), "properties");

    // The windows' compiled-help form names the same page.
    help.ShowPage("Help.chm::/Video%20Effects%20REQ.html");
    EXPECT_EQ(shownPage(help), "Video Effects REQ.html");
    EXPECT_TRUE(help.browser()->toPlainText().contains("does not need AviSynth"));
}

TEST(HelpWindow, SearchListsThePagesAndOpensOneAtTheWord) {
    test::TempHome home;
    frmHelp help;
    help.show();
    auto* search = help.findChild<QLineEdit*>("txtSearch");
    auto* topics = help.findChild<QListWidget*>("lstTopics");
    auto* title = help.findChild<QLabel*>("lblTopics");
    ASSERT_TRUE(search && topics && title);

    QTest::keyClicks(search, "joining bridge");
    QTest::keyClick(search, Qt::Key_Return);
    // Return in the search box runs the search, and the list's title repeats the words searched
    // for.
    EXPECT_EQ(title->text(), "Pages that hold \"joining bridge\":");
    const QStringList found = rows(topics);
    ASSERT_TRUE(found.contains("Video Joiner")) << found.join(", ").toStdString();
    const auto joiner = topics->findItems("Video Joiner", Qt::MatchExactly);
    QTest::mouseClick(topics->viewport(), Qt::LeftButton, {}, topics->visualItemRect(joiner[0]).center());
    EXPECT_EQ(shownPage(help), "Video Joiner.html");
    // A page opened from the results has the first match selected; it is compared in lower case.
    EXPECT_EQ(help.browser()->textCursor().selectedText().toLower(), "joining");
    // The results stay while a found page is read.
    EXPECT_EQ(rows(topics), found);

    search->clear();
    QTest::keyClicks(search, "zzqx");
    // The Search button runs the same search as Return; with no match the list is empty.
    help.findChild<QPushButton*>("cmdSearch")->click();
    EXPECT_EQ(title->text(), "No page holds \"zzqx\".");
    EXPECT_EQ(topics->count(), 0);

    // An empty box brings the contents back.
    search->clear();
    // Clearing the box brings the contents back, with the page last shown still current.
    EXPECT_EQ(title->text(), "Contents");
    EXPECT_EQ(topics->count(), HelpContents().size());
    EXPECT_EQ(topics->currentItem()->text(), "Video Joiner");
}
