#include "OutputNaming.h"

#include "core/text/TextHelpers.h"

#include <QLocale>

namespace rb {

QString ConvertExtension(const QString& formatItem) {
    const int dash = formatItem.indexOf(QLatin1String(" -"));
    return dash < 0 ? formatItem : formatItem.left(dash);
}

QString ExpandItemPlaceholders(const QString& text, int itemNumber, const QString& displayName,
                               const QString& formatItem) {
    QString out = text;
    out.replace(QLatin1String("[123]"), QString::number(itemNumber));
    out.replace(QLatin1String("[file_name]"), StripExtensionAndDots(displayName));
    out.replace(QLatin1String("[source_extension]"), GetExtension(displayName).toLower());
    out.replace(QLatin1String("[convert_extension]"), ConvertExtension(formatItem));
    return out;
}

QString ConverterOutputPath(const QString& destFolder, const QString& pattern, int itemNumber,
                            const QString& displayName, const QString& formatItem) {
    return WithTrailingSlash(destFolder) + ExpandItemPlaceholders(pattern, itemNumber, displayName, formatItem).toLower();
}

QString JoinerOutputPath(const QString& destFolder, const QString& pattern, const QString& formatItem,
                         const QDateTime& now) {
    QString out = pattern;
    out.replace(QLatin1String("[source_extension]"), GetExtension(pattern).toLower());
    out.replace(QLatin1String("[dest_extension]"), ConvertExtension(formatItem).toLower());
    out.replace(QLatin1String("[time]"), now.time().toString(QStringLiteral("HH:mm:ss")).replace(QLatin1Char(':'), QLatin1Char('-')));
    out.replace(QLatin1String("[date]"), QLocale().toString(now.date(), QLocale::ShortFormat).replace(QLatin1Char('/'), QLatin1Char('-')));
    return WithTrailingSlash(destFolder) + out.toLower();
}

QString SplitPartPath(const QString& destFolder, int partNumber, const QString& formatItem) {
    return WithTrailingSlash(destFolder) + QString::number(partNumber) + QLatin1Char('.') + ConvertExtension(formatItem);
}

QString JoinerBridgePath(const QString& destFolder, const QString& displayName) {
    return WithTrailingSlash(destFolder) + QStringLiteral("tmp/") + displayName + QStringLiteral(".mpeg");
}

QString JoinedTempPath(const QString& destFolder) { return WithTrailingSlash(destFolder) + QStringLiteral("tmp/TempJoinedFile.mpeg"); }

QString BurnerTrackPath(const QString& tempFolder, const QString& displayName) {
    return WithTrailingSlash(tempFolder) + (displayName + QStringLiteral(".wav")).toLower();
}

QString OverwriteQuestion(const QString& path) {
    return QStringLiteral("The file: \r\n") + path + QStringLiteral("\r\nis already exists, overwrite it?");
}

} // namespace rb
