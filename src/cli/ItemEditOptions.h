#pragma once
// The options that set an item's range and tags on the command line, as the item properties
// window sets them: `--all`, `--start HH:MM:SS --until HH:MM:SS`, `--size-mb N`, `--title`,
// `--author` and `--comment`. They are checked whole before any item is touched.
#include "CommandOptions.h"
#include "core/lists/ItemRange.h"

#include <QStringList>

#include <optional>

namespace rb::cli {

class ItemEditOptions {
public:
    // Adds these options to a command's.
    static void AddTo(CommandOptions& options);
    // Takes them from a line read, in the order given there.
    void read(const CommandOptions& options);
    // After the last option: the reason the options cannot be used together, or empty.
    QString check() const;
    bool any() const { return m_range.has_value() || m_title || m_author || m_comment; }
    bool setsRange() const { return m_range.has_value(); }
    // Writes the options into the item; the options were checked.
    void applyTo(ItemRecord& item) const;

    // The lines of the commands' help that tell these options.
    static QString Help();

private:
    void take(const QString& name, const QString& value);

    std::optional<RangeChoice> m_range;
    std::optional<int> m_start, m_until;
    QString m_badTime;
    int m_rangeKinds = 0;
    std::optional<QString> m_title, m_author, m_comment;
};

} // namespace rb::cli
