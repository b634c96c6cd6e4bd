/*
 * Builds the paths of the output and work files the tools write. Pattern texts have their
 * placeholders replaced in a fixed order and are then lower-cased. The converter's path falls back
 * to the source's own name when the pattern leaves only an extension, and the joiner's path adds a
 * date and time safe for file names. NumberedName gives the "(k)" variant that keeps one run's
 * outputs apart.
 */
#include "OutputNaming.h"

#include "core/text/TextHelpers.h"
#include "files/WorkFolder.h"

#include <QFile>
#include <QLocale>

namespace rb {

QString ConvertExtension(const QString& formatItem) {
    const int dash = formatItem.indexOf(QLatin1String(" -"));
    // An item with no " -" is taken whole as the extension.
    return dash < 0 ? formatItem : formatItem.left(dash);
}

namespace {
QString expand(const QString& text, int itemNumber, const QString& fileName, const QString& displayName,
               const QString& formatItem) {
    QString out = text;
    out.replace(QLatin1String("[123]"), QString::number(itemNumber));
    out.replace(QLatin1String("[file_name]"), fileName);
    out.replace(QLatin1String("[source_extension]"), GetExtension(displayName).toLower());
    out.replace(QLatin1String("[convert_extension]"), ConvertExtension(formatItem));
    return out;
}
} // namespace

QString ExpandItemPlaceholders(const QString& text, int itemNumber, const QString& displayName,
                               const QString& formatItem) {
    // [file_name] takes the displayed name as StripExtensionAndDots leaves it, while
    // [source_extension] takes the extension of the full displayed name.
    return expand(text, itemNumber, StripExtensionAndDots(displayName), displayName, formatItem);
}

QString ConverterOutputPath(const QString& destFolder, const QString& pattern, int itemNumber,
                            const QString& displayName, const QString& formatItem) {
    QString name = ExpandItemPlaceholders(pattern, itemNumber, displayName, formatItem).toLower();
    // A source without an extension has no "[file_name]"; a name left as nothing but the
    // extension (".mp3") would be hidden and shared by every such source, so the source's own
    // name stands in (without leading dots, or the item number when nothing else is left).
    const bool onlyExtension =
        name.isEmpty() || (name.startsWith(QLatin1Char('.')) && name.indexOf(QLatin1Char('.'), 1) < 0);
    // A pattern without [file_name] is left as it expanded.
    if (onlyExtension && pattern.contains(QLatin1String("[file_name]"))) {
        QString own = displayName;
        while (own.startsWith(QLatin1Char('.')))
            own.remove(0, 1);
        // A displayed name made only of dots leaves nothing, so the item number, e.g. "3", stands
        // in.
        if (own.isEmpty()) own = QString::number(itemNumber);
        name = expand(pattern, itemNumber, own, displayName, formatItem).toLower();
    }
    return WithTrailingSlash(destFolder) + name;
}

QString NameDate(const QDate& date, const QLocale& locale) {
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const auto twoDigits = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QStringList fields;
    QString seen;
    // Walks the short date format one run of a letter at a time ("dd", "MMM", "yyyy") and skips
    // quoted literal text. Separators and other letters add nothing, so only the numbers are
    // joined.
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) { // quoted text between the fields
            const qsizetype end = format.indexOf(QLatin1Char('\''), i + 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        qsizetype n = 1;
        while (i + n < format.size() && format[i + n] == c)
            ++n;
        i += n;
        // Only the first run of each letter counts.
        if (seen.contains(c)) continue;
        // A weekday run ("ddd") is never marked as seen, so a later "d" run still gives the day.
        if (c == QLatin1Char('d') && n <= 2) // three or four letters name the weekday
            fields << (n == 1 ? QString::number(date.day()) : twoDigits(date.day()));
        else if (c == QLatin1Char('M')) // a month by name goes as its number
            fields << (n == 1 ? QString::number(date.month()) : twoDigits(date.month()));
        else if (c == QLatin1Char('y'))
            fields << (n >= 4 ? QString::number(date.year()) : twoDigits(date.year() % 100));
        else
            continue;
        seen += c;
    }
    // "M/d/yy" gives the month, the day and the year's last two digits. A format missing any of
    // the three falls back to two-digit day, two-digit month and full year.
    if (seen.size() != 3) // a short date without all three: the day first, as most write it
        return twoDigits(date.day()) + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-') +
               QString::number(date.year());
    return fields.join(QLatin1Char('-'));
}

QString JoinerOutputPath(const QString& destFolder, const QString& pattern, const QString& formatItem,
                         const QDateTime& now) {
    QString out = pattern;
    out.replace(QLatin1String("[source_extension]"), GetExtension(pattern).toLower());
    out.replace(QLatin1String("[dest_extension]"), ConvertExtension(formatItem).toLower());
    // The time comes out as "14-05-09" rather than "14:05:09", so the name holds no ':'.
    out.replace(QLatin1String("[time]"),
                now.time().toString(QStringLiteral("HH:mm:ss")).replace(QLatin1Char(':'), QLatin1Char('-')));
    out.replace(QLatin1String("[date]"), NameDate(now.date()));
    // Only the expanded pattern is lower-cased, not the folder.
    return WithTrailingSlash(destFolder) + out.toLower();
}

QString SplitPartPath(const QString& destFolder, int partNumber, const QString& formatItem) {
    // The extension keeps the format item's case, unlike the lower-cased converter and joiner
    // names.
    return WithTrailingSlash(destFolder) + QString::number(partNumber) + QLatin1Char('.') +
           ConvertExtension(formatItem);
}

QString JoinerBridgePath(const base::WorkFolder& run, int row, const QString& displayName) {
    // The displayed name passes through the file system's 8-bit encoding both ways, because the
    // work folder takes byte strings.
    return QFile::decodeName(
        run.FileFor(std::to_string(row) + "-", QFile::encodeName(displayName).toStdString(), ".mpeg")
            .c_str());
}

QString JoinedTempPath(const base::WorkFolder& run) {
    return QFile::decodeName(run.Path().c_str()) + QStringLiteral("TempJoinedFile.mpeg");
}

QString BurnerTrackPath(const base::WorkFolder& runFolder, int row, const QString& displayName) {
    // The name is lower-cased before encoding, unlike the joiner's bridge.
    return QFile::decodeName(QByteArray::fromStdString(runFolder.FileFor(
        std::to_string(row) + "-", QFile::encodeName(displayName.toLower()).toStdString(), ".wav")));
}

QString NumberedName(const QString& path, int k) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot marks an extension only after the last slash, and not right after it. So
    // "/music/song.mp3" gives "/music/song (2).mp3", while "/a.b/notes" and "/music/.hidden" get "
    // (2)" at the end.
    const int at = dot > slash + 1 ? dot : int(path.size()); // ".hidden" has no extension
    return path.left(at) + QStringLiteral(" (") + QString::number(k) + QLatin1Char(')') + path.mid(at);
}

QString OverwriteQuestion(const QString& path) {
    return QStringLiteral("The file: \r\n") + path + QStringLiteral("\r\nis already exists, overwrite it?");
}

} // namespace rb
