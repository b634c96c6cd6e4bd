/*
 * Declares the range and tag options on a CommandOptions and folds the options found, in line
 * order, into one range choice and three tag texts. It checks them together and writes them into
 * items. read() follows the parse, and check() must pass before applyTo() is used.
 */
#include "ItemEditOptions.h"

namespace rb::cli {

void ItemEditOptions::AddTo(CommandOptions& options) {
    options.addFlag(QStringLiteral("all"));
    // The times have no check at parse time, so a bad time is kept as given and told by check()
    // instead of as a parse fault.
    for (const char* name : {"start", "until"})
        options.addValue(QLatin1String(name), QStringLiteral("HH:MM:SS"));
    options.addValue(QStringLiteral("size-mb"), QStringLiteral("N"));
    for (const char* name : {"title", "author", "comment"})
        options.addValue(QLatin1String(name), QStringLiteral("TEXT"));
}

void ItemEditOptions::read(const CommandOptions& options) {
    // The order counts: the last bad time is the one told, and a second range kind is refused.
    for (const auto& [name, value] : options.inOrder())
        take(name, value);
}

void ItemEditOptions::take(const QString& name, const QString& v) {
    if (name == QLatin1String("all")) {
        m_range = RangeChoice::All();
        // Each occurrence counts as a kind, so "--all --all" or two --size-mb also add up to 2 and
        // are refused.
        ++m_rangeKinds;
    } else if (name == QLatin1String("title")) {
        m_title = v;
    } else if (name == QLatin1String("author")) {
        m_author = v;
    } else if (name == QLatin1String("comment")) {
        m_comment = v;
    } else if (name == QLatin1String("size-mb")) {
        m_range = RangeChoice::BySize(v);
        ++m_rangeKinds;
    } else if (name == QLatin1String("start") || name == QLatin1String("until")) {
        const std::optional<int> t = ParseClockTime(v);
        // A later bad time replaces an earlier one, and the bad value is taken as 0 meanwhile.
        if (!t) m_badTime = v;
        if (name == QLatin1String("start"))
            m_start = t.value_or(0);
        else
            m_until = t.value_or(0);
        // --start and --until count as one kind only when they follow a time range. For example,
        // "--start 00:01:00 --until 00:02:00" makes one ByTime range from 60 to 120 seconds, but
        // an --all between them starts a new one.
        if (!m_range || m_range->kind != RangeChoice::Kind::ByTime) {
            m_range = RangeChoice::ByTime(0, 0);
            ++m_rangeKinds;
        }
        // The times are kept outside the range, so a later --until keeps the earlier --start.
        m_range->startSeconds = m_start.value_or(0);
        m_range->untilSeconds = m_until.value_or(0);
    }
}

QString ItemEditOptions::check() const {
    // A mix of range kinds is told first, then a bad time, then a missing end.
    if (m_rangeKinds > 1) return QStringLiteral("Give one range: --all, --start and --until, or --size-mb.");
    if (!m_badTime.isEmpty())
        return QStringLiteral("'%1' is not a time: give it as HH:MM:SS.").arg(m_badTime);
    // --until alone passes, because the start defaults to 0.
    if (m_range && m_range->kind == RangeChoice::Kind::ByTime && !m_until)
        return QStringLiteral("--start needs --until: the range ends there.");
    if (m_range) {
        if (const QString refusal = RangeRefusal(*m_range).trimmed(); !refusal.isEmpty()) return refusal;
    }
    // The tags are tried on a blank item, so a text that cannot be kept is refused before any real
    // item is touched.
    ItemRecord probe;
    return ApplyTags(probe, m_title.value_or(QString()), m_author.value_or(QString()),
                     m_comment.value_or(QString()));
}

void ItemEditOptions::applyTo(ItemRecord& item) const {
    // The result is ignored because check() has already asked RangeRefusal about this range.
    if (m_range) (void)ApplyRange(item, *m_range);
    // Refused by check() already when a text cannot be kept.
    (void)ApplyTags(item, m_title.value_or(item.TagTitle), m_author.value_or(item.TagAuth),
                    m_comment.value_or(item.TagComment));
}

QString ItemEditOptions::Help() {
    return QStringLiteral(
        "  --all              convert the whole file\n"
        "  --start HH:MM:SS   convert from this time (00:00:00 when left out) ...\n"
        "  --until HH:MM:SS   ... to this one\n"
        "  --size-mb N        convert up to a file of N megabytes (at most 8616)\n"
        "  --title TEXT       the title, author and comment tags written into the output\n"
        "  --author TEXT      (the placeholders of the options' IDv tags page work here too:\n"
        "  --comment TEXT     [file_name], [source_extension], [convert_extension], [123])\n");
}

} // namespace rb::cli
