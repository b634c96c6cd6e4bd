#pragma once
// The range to convert and the tags of an item, as the item properties window and the command
// line set them: a choice is checked whole before anything is written, so a refused one
// leaves the item as it was. And the range as a run reads it back from the cells.
#include "ItemRecord.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace rb {

// The largest size limit, in megabytes: a dual-layer DVD.
inline constexpr int MaxSizeLimitMB = 8616;

// The size presets of the range tab, largest first.
struct SizePreset {
    QString caption;
    int megabytes;
};
const std::vector<SizePreset>& SizePresets();

struct RangeChoice {
    enum class Kind { All, ByTime, BySize };
    Kind kind = Kind::All;
    int startSeconds = 0; // ByTime
    int untilSeconds = 0;
    QString sizeText; // BySize, as typed

    static RangeChoice All() { return {}; }
    static RangeChoice ByTime(int start, int until) { return {Kind::ByTime, start, until, QString()}; }
    static RangeChoice BySize(const QString& text) { return {Kind::BySize, 0, 0, text}; }
};

// The message that refuses the choice, as the window shows it (trailing blanks included), or
// an empty text when the choice can be applied.
QString RangeRefusal(const RangeChoice& choice);
// Writes the range cells of the choice, unless it is refused: then the item is left as it was.
// Returns the refusal, empty when applied.
QString ApplyRange(ItemRecord& item, const RangeChoice& choice);
// The tag cells take the texts as typed. Returns the refusal, empty when applied: a text holding
// a piece of the list file's markup would cut the item's record short, so none is taken then.
[[nodiscard]] QString ApplyTags(ItemRecord& item, const QString& title, const QString& author,
                                const QString& comment);

// A size limit in whole megabytes: the text holds digits alone (blanks around them aside).
std::optional<qint64> SizeLimitMegabytes(const QString& text);
// "HH:mm:ss", as the Range cell shows the ends of a stretch (more hour digits when needed).
QString RangeTimeText(int seconds);
// "H:MM:SS" or "HH:MM:SS" (minutes and seconds below 60) as seconds; nothing for other texts.
std::optional<int> ParseClockTime(const QString& text);

// What a run converts of an item, read from its range cells.
struct RangeToConvert {
    std::optional<int> start;
    std::optional<int> length;
    std::optional<int> sizeMB;
    // The size cell of a list written elsewhere holds something that is not a number: the
    // whole file is converted, and the run says so.
    QString unusableSize;
};
// `cell` gives the text of a cell by its column key.
RangeToConvert ReadRangeCells(const std::function<QString(const QString& key)>& cell);
RangeToConvert ReadRangeCells(const ItemRecord& item);

} // namespace rb
