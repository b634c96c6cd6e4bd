/*
 * Checks the shipped help pages against the program and against each other. Every page in the
 * contents list has a title and more than 600 characters of text. Every ".html" name found in a
 * string in the program's sources exists and is listed in the contents. Every local link resolves
 * to a file, and every anchor resolves to an id or name on the target page. Reference forms reduce
 * to plain page names, and SearchHelp returns only the pages that hold every word of a query.
 */
#include "core/settings/HelpPages.h"
#include "core/files/FileHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rb;

namespace {
// The trailing slash lets page names be appended directly.
const QString kHelp = QStringLiteral(REELBATCH_TEST_SOURCE_DATA "/help/");

QString read(const QString& path) {
    return ReadTextFile(path);
}

// ASSERT_TRUE here returns only from this helper; the test that called it goes on.
void write(const QString& path, const QString& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// Every page name in a string of the program's sources: "x.html", "Help.chm::/x%20y.html".
QStringList pagesNamedInSources() {
    // Matches a double-quoted string with no quote or newline inside that ends in ".html",
    // optionally followed by a "#..." fragment, which is captured apart and dropped; in
    // "Camera%20Capture.html#keys", group 1 is "Camera%20Capture.html".
    static const QRegularExpression literal(QStringLiteral("\"([^\"\\n]*\\.html)(#[^\"\\n]*)?\""));
    QStringList names;
    // Walks every .cpp and .h file under the source tree's src folder, subfolders included.
    QDirIterator it(QStringLiteral(RB_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = read(it.next());
        for (auto m = literal.globalMatch(text); m.hasNext();) {
            const QString ref = m.next().captured(1);
            // Web addresses are not pages of the help, nor are a bare ".html" (a part of one)
            // and a file pattern.
            if (ref.contains(QLatin1String("//")) || ref == QLatin1String(".html") ||
                ref.contains(QLatin1Char('*')))
                continue;
            // The page name is followed by two spaces and the source file in parentheses, so a
            // failure says where the name came from; the test splits on the same "  (" to get the
            // page back.
            names << HelpPageName(ref) + QStringLiteral("  (") + it.fileName() + QLatin1Char(')');
        }
    }
    return names;
}
} // namespace

TEST(HelpPages, EveryPageTheProgramOpensIsInTheContentsAndSaysSomething) {
    QStringList contents;
    for (const HelpTopic& t : HelpContents()) {
        contents << t.page;
        const QString html = read(kHelp + t.page);
        EXPECT_FALSE(HelpPageTitle(html).isEmpty()) << t.page.toStdString();
        // More than a heading and a link back: a few paragraphs at least.
        EXPECT_GT(HelpPageText(html).size(), 600) << t.page.toStdString();
    }
    const QStringList named = pagesNamedInSources();
    // The windows that open pages (camera, recorder, effects, ...) are among them.
    EXPECT_GE(named.size(), 3);
    for (const QString& entry : named) {
        const QString page = entry.section(QStringLiteral("  ("), 0, 0);
        EXPECT_TRUE(QFile::exists(kHelp + page)) << entry.toStdString();
        EXPECT_TRUE(contents.contains(page)) << entry.toStdString() << " is not in the contents list";
    }
}

TEST(HelpPages, EveryLinkOfEveryPageResolves) {
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    const QStringList pages = QDir(kHelp).entryList({QStringLiteral("*.html")}, QDir::Files);
    // There can be more page files than contents entries, but never fewer.
    ASSERT_GE(pages.size(), HelpContents().size());
    int links = 0;
    for (const QString& page : pages) {
        for (auto m = href.globalMatch(read(kHelp + page)); m.hasNext();) {
            const QString link = m.next().captured(1);
            // Web and mail links are skipped and are not counted.
            if (link.startsWith(QLatin1String("https://")) || link.startsWith(QLatin1String("mailto:")))
                continue;
            ++links;
            const QString where = page + QStringLiteral(" -> ") + link;
            // A bare "#x" points into the same page; any other link is reduced by HelpPageName,
            // which drops the fragment.
            const QString target = link.startsWith(QLatin1Char('#')) ? page : HelpPageName(link);
            ASSERT_TRUE(QFile::exists(kHelp + target)) << where.toStdString();
            // The part after the first '#', which is empty when the link has none.
            const QString anchor = link.section(QLatin1Char('#'), 1);
            if (!anchor.isEmpty()) {
                const QString html = read(kHelp + target);
                EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(anchor)) ||
                            html.contains(QStringLiteral("name=\"%1\"").arg(anchor)))
                    << where.toStdString();
            }
        }
        // Every page leads back to the contents, except the contents itself.
        if (page != HelpPage::Contents)
            EXPECT_TRUE(read(kHelp + page).contains("href=\"index.html\"")) << page.toStdString();
    }
    // Guards against the pattern matching nothing, which would let every check above pass
    // trivially.
    EXPECT_GT(links, 30);
}

TEST(HelpPages, PageNamesFromWindowsAndLinks) {
    const struct {
        const char* reference;
        const char* page;
    } cases[] = {
        {"index.html", "index.html"},
        {"Help.chm::/About%20Video%20Effects.html", "About Video Effects.html"},
        {"\\Help.chm::/Video%20Effects%20REQ.html", "Video Effects REQ.html"},
        {"Camera%20Capture.html#keys", "Camera Capture.html"},
        {"Audio Recorder.html", "Audio Recorder.html"},
        {"/usr/share/reelbatch/help/naming.html", "naming.html"},
    };
    // Names are percent-decoded and lose any "Help.chm::/" prefix, a leading backslash, a folder
    // path and a "#" fragment.
    for (const auto& c : cases)
        EXPECT_EQ(HelpPageName(c.reference), c.page) << c.reference;
}

TEST(HelpPages, SearchFindsThePagesThatHoldEveryWordInTheText) {
    QTemporaryDir dir;
    write(dir.filePath("a.html"),
          "<html><head><title>Joining files</title></head><body><p>The joiner joins. "
          "Joining joins the <b>bridge</b> files.</p><a href=\"b.html\">next</a></body></html>");
    write(dir.filePath("b.html"),
          "<html><head><title>Walking</title></head><body><p>&lt;&lt; and &gt;&gt; walk "
          "through the items; the bridge is used once.</p></body></html>");
    // Not an .html file, so its many "bridge" words give no hit.
    write(dir.filePath("notes.txt"), "bridge bridge bridge");
    const auto pagesOf = [&](const QString& query) {
        QStringList out;
        for (const HelpHit& h : SearchHelp(dir.path(), query))
            out << h.page;
        return out;
    };
    // Letter case aside; the page where the words occur most comes first.
    EXPECT_EQ(pagesOf("JOIN"), QStringList{"a.html"});
    EXPECT_EQ(pagesOf("bridge"), (QStringList{"a.html", "b.html"}));
    // Every word must be on the page; the title counts.
    EXPECT_EQ(pagesOf("bridge walk"), QStringList{"b.html"});
    // b.html matches because its title, "Walking", is searched along with the body, which holds
    // "bridge".
    EXPECT_EQ(pagesOf("walking bridge"), QStringList{"b.html"});
    // What a reader sees is searched, not the markup.
    EXPECT_TRUE(pagesOf("href").isEmpty());
    EXPECT_TRUE(pagesOf("title").isEmpty());
    // "<<" is found because the entities "&lt;&lt;" are decoded before searching.
    EXPECT_EQ(pagesOf("<<"), QStringList{"b.html"});
    EXPECT_TRUE(pagesOf("   ").isEmpty());
    ASSERT_EQ(SearchHelp(dir.path(), "walk").size(), 1);
    EXPECT_EQ(SearchHelp(dir.path(), "walk").first().title, "Walking");

    // In the shipped pages, the joiner's bridging scenario leads to the joiner's page.
    const QList<HelpHit> hits = SearchHelp(kHelp, "Joining Bridge");
    ASSERT_FALSE(hits.isEmpty());
    QStringList found;
    for (const HelpHit& h : hits)
        found << h.page;
    EXPECT_TRUE(found.contains(HelpPage::Joiner));
}
