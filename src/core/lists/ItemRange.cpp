/*
 * Checks and writes an item's range and tag cells, and reads the range back for a run. ApplyRange
 * calls RangeRefusal before touching the item, and only then clears and rewrites the four range
 * cells and the shown Range text. ApplyTags likewise scans all three texts before assigning any,
 * so a refusal writes nothing. ReadRangeCells reads through a lookup by column key, so it serves
 * an ItemRecord or any other keyed source alike.
 */
#include "ItemRange.h"

#include "ItemsListFile.h"

#include "core/convert/ControlSettings.h"
#include "core/text/TextHelpers.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace rb {

namespace {
// Every refusal text goes through here, so they all end in the same nine blanks.
QString withBlanks(const char* text) {
    return QString::fromLatin1(text) + QString(9, QLatin1Char(' '));
}
} // namespace

// Built once on the first call; the vector lives for the whole program, so callers may keep the
// reference.
const std::vector<SizePreset>& SizePresets() {
    static const std::vector<SizePreset> presets = {
        {QStringLiteral("8.6 GB DVD-9"), 8616}, {QStringLiteral("4.3 GB DVD-5"), 4308},
        {QStringLiteral("700 MB CD"), 718},     {QStringLiteral("650 MB CD"), 666},
        {QStringLiteral("350 MB"), 350},
    };
    return presets;
}

// Only ASCII digits with optional blanks around them pass: signs, decimals and "1e3" give nothing,
// and " 700 " gives 700. A digit run too long for qint64 gives its maximum, so callers see it as
// too large rather than as not a number.
std::optional<qint64> SizeLimitMegabytes(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^\\s*([0-9]+)\\s*$"));
    const QRegularExpressionMatch m = digits.match(text);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 v = m.captured(1).toLongLong(&ok);
    return ok ? v : std::numeric_limits<qint64>::max(); // more digits than a number holds
}

// In BySize the checks run in order: empty (blanks alone count as empty), not a number, above
// MaxSizeLimitMB. So "abc" gets the number message and "9000" the length one. ByTime refuses equal
// ends too, so a stretch of zero seconds is never applied.
QString RangeRefusal(const RangeChoice& c) {
    switch (c.kind) {
    case RangeChoice::Kind::All:
        return {};
    case RangeChoice::Kind::ByTime:
        if (c.startSeconds >= c.untilSeconds)
            return withBlanks("'Start after' field is more or an equel to the 'Until' field.");
        return {};
    case RangeChoice::Kind::BySize: {
        if (c.sizeText.trimmed().isEmpty()) return withBlanks("'File size limit (MB)' field is empty.");
        // A limit the run cannot read is refused here, rather than stored and then ignored.
        const std::optional<qint64> mb = SizeLimitMegabytes(c.sizeText);
        if (!mb) return withBlanks("'File size limit (MB)' field must be a number.");
        if (*mb > MaxSizeLimitMB) return withBlanks("'File size limit (MB)' field is to long.");
        return {};
    }
    }
    return {};
}

// Negative seconds clamp to zero; hours do not wrap, so 3725 gives "01:02:05" and 90061 gives
// "25:01:01".
QString RangeTimeText(int seconds) {
    seconds = qMax(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Hours take one to five digits, so the largest result, 99999:59:59, is 359999999 seconds and fits
// an int; "1:02:05" gives 3725.
std::optional<int> ParseClockTime(const QString& text) {
    static const QRegularExpression clock(QStringLiteral("^\\s*([0-9]{1,5}):([0-5][0-9]):([0-5][0-9])\\s*$"));
    const QRegularExpressionMatch m = clock.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
}

// All four range cells are cleared first, so switching from ByTime to BySize leaves no stale start
// or length. Example: ByTime(60, 150) writes RangeStart "60", RangeLen "90" and Range "00:01:00 -
// 00:02:30". BySize stores the trimmed text as typed, so "0700" stays "0700".
QString ApplyRange(ItemRecord& item, const RangeChoice& c) {
    const QString refusal = RangeRefusal(c);
    if (!refusal.isEmpty()) return refusal;
    item.RangeAll = QStringLiteral("0");
    item.RangeStart.clear();
    item.RangeLen.clear();
    item.RangeMB.clear();
    item.Range = QStringLiteral("All");
    switch (c.kind) {
    case RangeChoice::Kind::All:
        item.RangeAll = QStringLiteral("1");
        break;
    case RangeChoice::Kind::ByTime:
        item.RangeStart = QString::number(c.startSeconds);
        item.RangeLen = QString::number(c.untilSeconds - c.startSeconds);
        item.Range = RangeTimeText(c.startSeconds) + QStringLiteral(" - ") + RangeTimeText(c.untilSeconds);
        break;
    case RangeChoice::Kind::BySize:
        item.RangeMB = c.sizeText.trimmed();
        item.Range = item.RangeMB + QStringLiteral(" MB");
        break;
    }
    return {};
}

// The texts are checked in the order title, author, comment; the first one holding markup names
// the refusal. Empty texts pass.
QString ApplyTags(ItemRecord& item, const QString& title, const QString& author, const QString& comment) {
    for (const QString& text : {title, author, comment})
        if (const QString markup = ListMarkupIn(text); !markup.isEmpty())
            return QStringLiteral("A tag holds \"") + markup +
                   QStringLiteral("\", which an items list cannot keep.");
    item.TagTitle = title;
    item.TagAuth = author;
    item.TagComment = comment;
    return {};
}

// Any RangeAll other than exactly "0", empty included, means the whole file: every field is left
// unset. The length is read only when a start is present. The size is read independently, so both
// may be set. A size beyond int is clamped, not refused.
RangeToConvert ReadRangeCells(const std::function<QString(const QString& key)>& cell) {
    RangeToConvert r;
    if (cell(ColumnKey::COL_RANGE_ALL) != QLatin1String("0")) return r;
    const QString start = cell(ColumnKey::COL_RANGE_START_TIME);
    if (!start.isEmpty()) {
        r.start = RoundHalfEven(LeadingNumber(start));
        r.length = RoundHalfEven(LeadingNumber(cell(ColumnKey::COL_RANGE_LENGTH_TIME)));
    }
    const QString mb = cell(ColumnKey::COL_RANGE_MB);
    if (!mb.isEmpty()) {
        if (const std::optional<qint64> v = SizeLimitMegabytes(mb))
            r.sizeMB = int(std::min<qint64>(*v, std::numeric_limits<int>::max()));
        else
            r.unusableSize = mb;
    }
    return r;
}

// Unknown keys read as empty through ItemRecord::value.
RangeToConvert ReadRangeCells(const ItemRecord& item) {
    return ReadRangeCells([&item](const QString& key) { return item.value(key); });
}

} // namespace rb
