#pragma once
// The options that set an item's range and tags on the command line, as the item properties
// window sets them: `--all`, `--start HH:MM:SS --until HH:MM:SS`, `--size-mb N`, `--title`,
// `--author` and `--comment`. They are checked whole before any item is touched.
#include "core/lists/ItemRange.h"

#include <QStringList>

#include <optional>

namespace rb::cli {

class ItemEditOptions {
public:
    enum class Take { NotMine, Taken, Bad };
    // Looks at args[i]: takes it (and its value, moving i on) when it is one of these options.
    Take take(const QStringList& args, int& i);
    // After the last option: the reason the options cannot be used together, or empty.
    QString check() const;
    bool any() const { return m_range.has_value() || m_title || m_author || m_comment; }
    bool setsRange() const { return m_range.has_value(); }
    // Writes the options into the item; the options were checked.
    void applyTo(ItemRecord& item) const;

    // The lines of the commands' help that tell these options.
    static QString Help();

private:
    std::optional<RangeChoice> m_range;
    std::optional<int> m_start, m_until;
    QString m_badTime;
    int m_rangeKinds = 0;
    std::optional<QString> m_title, m_author, m_comment;
};

} // namespace rb::cli
