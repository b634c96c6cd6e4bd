/*
 * Turns the program's HTML help pages into plain text and titles, and ranks them against a search
 * query. HelpPageText and HelpPageTitle both go through readEntities, the first after withoutTags
 * has stripped the markup. SearchHelp reads each page of a folder, joins its title to its text and
 * counts the query words. HelpPageName reduces a link or window reference to a bare file name.
 */
#include "HelpPages.h"

#include "core/files/FileHelpers.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace rb {

const QList<HelpTopic>& HelpContents() {
    static const QList<HelpTopic> topics{
        {HelpPage::Contents, QStringLiteral("Contents")},
        {HelpPage::Adding, QStringLiteral("Adding files")},
        {HelpPage::Lists, QStringLiteral("Items lists")},
        {HelpPage::Scenarios, QStringLiteral("Converting scenarios")},
        {HelpPage::Converting, QStringLiteral("Converting a list")},
        {HelpPage::Naming, QStringLiteral("Output file names")},
        {HelpPage::EndActions, QStringLiteral("When a batch is done")},
        {HelpPage::Options, QStringLiteral("Options")},
        {HelpPage::CommandLine, QStringLiteral("The command line")},
        {HelpPage::Joiner, QStringLiteral("Video Joiner")},
        {HelpPage::Splitter, QStringLiteral("Video Splitter")},
        {HelpPage::CdBurner, QStringLiteral("Audio CD Burner")},
        {HelpPage::VideoEffects, QStringLiteral("Video Effects")},
        {HelpPage::VideoEffectsRequirements, QStringLiteral("What effects scripts need")},
        {HelpPage::CameraCapture, QStringLiteral("Camera Capture")},
        {HelpPage::AudioRecorder, QStringLiteral("Audio Recorder")},
    };
    return topics;
}

QString HelpPageName(const QString& reference) {
    QString name = reference;
    // Order matters: the fragment is cut before percent-decoding, so an encoded "%23" stays part
    // of the name; "docs/Video%20Joiner.html#top" becomes "docs/Video Joiner.html", then "Video
    // Joiner.html".
    const int chm = name.indexOf(QLatin1String("::/"));
    if (chm >= 0) name = name.mid(chm + 3);
    const int hash = name.indexOf(QLatin1Char('#'));
    if (hash >= 0) name.truncate(hash);
    name = QUrl::fromPercentEncoding(name.toUtf8());
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? name.mid(slash + 1) : name;
}

namespace {
// The pages are plain HTML written for this program: tags, a few named entities and
// numbered ones.
QString readEntities(QString text) {
    static const QRegularExpression numbered(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    QString out;
    qsizetype from = 0;
    for (auto it = numbered.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        bool ok = false;
        // An empty first group means decimal and "x" means hex; a number that fails to parse, is
        // zero or lies beyond U+10FFFF is dropped along with its entity.
        const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        const char32_t c = code;
        if (ok && c > 0 && c <= 0x10FFFF) out += QString::fromUcs4(&c, 1);
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    out.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // &amp; goes last so an escaped entity stays literal: "&amp;lt;" yields "&lt;", not "<".
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

QString withoutTags(QString html) {
    // The backreference makes a hidden element end at its own closing tag, and the lazy match
    // stops at the first one, so the element goes with its content.
    static const QRegularExpression hidden(QStringLiteral("<(title|style|script)\\b.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    html.remove(hidden);
    // Each tag becomes a space so words on either side do not run together: "<b>a</b><i>b</i>"
    // reads "a b" once blanks are folded.
    html.replace(tag, QStringLiteral(" "));
    // Entities are read only after the tags are gone, so "&lt;b&gt;" survives as visible text.
    return readEntities(html);
}
} // namespace

QString HelpPageText(const QString& html) {
    return withoutTags(html).simplified();
}

QString HelpPageTitle(const QString& html) {
    static const QRegularExpression re(QStringLiteral("<title>(.*?)</title>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(html);
    return m.hasMatch() ? readEntities(m.captured(1)).simplified() : QString();
}

QList<HelpHit> SearchHelp(const QString& dir, const QString& query) {
    const QStringList words = query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<HelpHit> hits;
    if (words.isEmpty()) return hits;
    const QStringList pages = QDir(dir).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QString& page : pages) {
        const QString html = ReadTextFile(QDir(dir).filePath(page));
        const QString text = HelpPageText(html);
        const QString title = HelpPageTitle(html);
        // The title is added because HelpPageText removes <title> along with its content.
        const QString haystack = title + QLatin1Char(' ') + text;
        int count = 0;
        bool all = true;
        for (const QString& w : words) {
            // A repeated query word is counted once per repetition: "video video" on a page with 3
            // occurrences adds 6.
            const int n = haystack.count(w, Qt::CaseInsensitive);
            if (n == 0) {
                all = false;
                break;
            }
            count += n;
        }
        if (all) hits.push_back({page, title.isEmpty() ? page : title, count});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const HelpHit& a, const HelpHit& b) {
        if (a.count != b.count) return a.count > b.count;
        // Equal counts fall back to title order; stable_sort keeps entryList's name order for
        // equal titles.
        return a.title.localeAwareCompare(b.title) < 0;
    });
    return hits;
}

} // namespace rb
