/*
 * Keeps no state: each function builds a new text or number from its argument alone, so they may
 * be called in any order.
 */
#include "TextHelpers.h"

#include <QLocale>
#include <QStringList>
#include <QTime>
#include <cmath>

namespace rb {

namespace {
QString formatQuotient(double q) {
    const QLocale loc;
    // About three significant figures: from 100 no decimals, from 10 one, below that two; e.g.
    // 1536 bytes gives 1.5 and "1.50 KB".
    if (q >= 100.0) {
        // Whole numbers round half to even.
        return QString::number(static_cast<qint64>(std::nearbyint(q)));
    }
    if (q >= 10.0) return loc.toString(q, 'f', 1).remove(loc.groupSeparator());
    return loc.toString(q, 'f', 2).remove(loc.groupSeparator());
}
} // namespace

QString FormatSize(double bytes) {
    // Up to 999 as whole bytes; 1000 bytes goes on to 1000/1024 = 0.9766, shown as "0.98 KB".
    if (bytes <= 999.0) return QString::number(static_cast<qint64>(std::nearbyint(bytes))) + " bytes";
    static const char* units[] = {" KB", " MB", " GB", " TB", " PB", " EB", " ZB", " YB"};
    double divisor = 1024.0;
    // A unit holds quotients up to 999, so 1023 KB (1047552 bytes) passes to MB as 0.999, "1.00
    // MB". YB is the last unit and takes anything larger.
    for (int i = 0; i < 8; ++i) {
        if (i == 7 || bytes <= 999.0 * divisor) return formatQuotient(bytes / divisor) + units[i];
        divisor *= 1024.0;
    }
    return {};
}

double LeadingNumber(const QString& text) {
    int i = 0;
    const int n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    const int start = i;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
    bool digits = false;
    // Only ASCII digits count, since isDigit alone also accepts digits of other scripts.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128)
        ++i, digits = true;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128)
            ++i, digits = true;
    }
    // A sign or dot with no digit, such as "-" or ".", reads as 0.
    if (!digits) return 0;
    int end = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+'))) ++j;
        int k = j;
        while (k < n && text[k].isDigit() && text[k].unicode() < 128)
            ++k;
        // An exponent is taken only with a digit, so "12e" and "12e+" give 12.
        if (k > j) end = k;
    }
    bool ok = false;
    const double v = text.mid(start, end - start).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

QString SecondsAsTimeString(qint64 seconds) {
    const qint64 h = seconds / 3600;
    // Minutes are the total minutes less the hours', so 3725 gives "1:02:05".
    const qint64 m = seconds / 60 - 60 * h;
    const qint64 s = seconds % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(h)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

int TimeTextToSeconds(const QString& text) {
    QString t = text.trimmed();
    // A valid time of day is first normalised to HH:mm:ss.
    for (const char* fmt : {"H:m:s", "H:m"}) {
        const QTime time = QTime::fromString(t, QString::fromLatin1(fmt));
        if (time.isValid()) {
            t = time.toString(QStringLiteral("HH:mm:ss"));
            break;
        }
    }
    const QStringList parts = t.split(QLatin1Char(':'));
    // Fewer than three fields give 0; fields past the third are ignored, and each field may carry
    // a sign or fraction.
    if (parts.size() < 3) return 0;
    double total = 0;
    const int factors[] = {3600, 60, 1};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const double v = parts[i].trimmed().toDouble(&ok);
        if (!ok) return 0;
        total += v * factors[i];
    }
    // A total beyond the int range gives 0 instead of overflowing the cast.
    if (std::fabs(total) > 2147483647.0) return 0;
    return static_cast<int>(std::nearbyint(total));
}

QString GetExtension(const QString& name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // With no dot the whole name comes back, not an empty text.
    if (dot < 0) return name;
    return name.mid(dot + 1);
}

QString StripExtensionAndDots(const QString& name) {
    // Every dot goes: "a.b.mp4" gives "ab". A name with no dot gives an empty text, since its only
    // piece is removed.
    QStringList pieces = name.split(QLatin1Char('.'));
    pieces.removeLast();
    return pieces.join(QString());
}

QString GetFileName(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return path;
    return path.mid(slash + 1);
}

QString GetParentFolder(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    // A path with no "/" has no parent. "//x//y/f" gives "/x/y/".
    if (parts.size() < 2) return {};
    // The leading "/" stands for the drive and is kept; an empty part elsewhere (a doubled
    // separator) names the same folder on this platform and is skipped.
    QString out = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (int i = 0; i < parts.size() - 1; ++i) {
        if (parts[i].isEmpty()) continue;
        out += parts[i] + QLatin1Char('/');
    }
    return out;
}

bool IsValidFolderName(const QString& name) {
    for (const QChar c : name) {
        switch (c.unicode()) {
        case '?': case '*': case ':': case '>': case '<': case '|': case '\\': case '"': case '/':
            return false;
        default:
            break;
        }
    }
    return true;
}

bool IsNumbersOnlyKey(int keyCode) { return keyCode == 45 || keyCode == 8 || (keyCode >= 48 && keyCode <= 57); }

QString JoinPath(const QString& folder, const QString& name) {
    // An empty folder yields the bare name rather than "/name".
    if (folder.isEmpty()) return name;
    if (folder.endsWith(QLatin1Char('/'))) return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString WithTrailingSlash(const QString& folder) {
    // An empty folder stays empty instead of becoming "/", the root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
    return folder + QLatin1Char('/');
}

} // namespace rb
