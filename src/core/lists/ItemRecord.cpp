/*
 * Maps the 25 grid columns to ItemRecord fields through a table of pointers to members, so at(),
 * value() and setValue() reach any field by column number or key without a switch. ItemColumns is
 * in grid order and FileFieldOrder in list-file order; these differ, since the file puts Progress
 * and Source before Range. ItemColumnOfKey turns a key into its 1-based column number. NewItem and
 * the progress helpers fill the cells the grid draws.
 */
#include "ItemRecord.h"

#include "core/text/TextHelpers.h"

#include <QHash>

#include <cmath>

namespace rb {

// The entry at index i must be the column numbered i + 1 in ItemColumn, because at() indexes this
// table by column - 1. The key, caption, file tag and field need not share a name: column File
// reads ItemName and is stored under "Item Name".
const std::array<ItemColumnDef, ItemColumnCount>& ItemColumns() {
    using namespace ColumnKey;
    static const std::array<ItemColumnDef, ItemColumnCount> columns{{
        {Inc, QStringLiteral("Inc"), 26, false, QStringLiteral("Inc"), &ItemRecord::Inc},
        {Type, QStringLiteral("Type"), 40, true, QStringLiteral("Type"), &ItemRecord::Type},
        {File, QStringLiteral("File Name"), 120, true, QStringLiteral("Item Name"), &ItemRecord::ItemName},
        {Time, QStringLiteral("Time"), 60, true, QStringLiteral("Time"), &ItemRecord::Time},
        {Size, QStringLiteral("Size"), 60, true, QStringLiteral("Size"), &ItemRecord::Size},
        {Range, QStringLiteral("Range"), 120, true, QStringLiteral("Range"), &ItemRecord::Range},
        {Progress, QStringLiteral("Progress"), 120, true, QStringLiteral("Progress"), &ItemRecord::Progress},
        {COL_SOURCE, COL_SOURCE, 0, false, QStringLiteral("Source"), &ItemRecord::Source},
        {COL_RANGE_ALL, COL_RANGE_ALL, 0, false, QStringLiteral("RangeAll"), &ItemRecord::RangeAll},
        {COL_RANGE_START_TIME, COL_RANGE_START_TIME, 0, false, QStringLiteral("RangeStart"),
         &ItemRecord::RangeStart},
        {COL_RANGE_LENGTH_TIME, COL_RANGE_LENGTH_TIME, 0, false, QStringLiteral("RangeLen"),
         &ItemRecord::RangeLen},
        {COL_RANGE_MB, COL_RANGE_MB, 0, false, QStringLiteral("RangeMB"), &ItemRecord::RangeMB},
        {COL_FILE_INFO, COL_FILE_INFO, 0, false, QStringLiteral("Info"), &ItemRecord::Info},
        {COL_TAG_TITLE, COL_TAG_TITLE, 0, false, QStringLiteral("TagTitle"), &ItemRecord::TagTitle},
        {COL_TAG_AUTH, COL_TAG_AUTH, 0, false, QStringLiteral("TagAuth"), &ItemRecord::TagAuth},
        {COL_TAG_COMMENT, COL_TAG_COMMENT, 0, false, QStringLiteral("TagComment"), &ItemRecord::TagComment},
        {COL_FILEPROP_VIDEO_CODEC, COL_FILEPROP_VIDEO_CODEC, 0, false, QStringLiteral("VidCodec"),
         &ItemRecord::VidCodec},
        {COL_FILEPROP_VIDEO_RESOLUTION, COL_FILEPROP_VIDEO_RESOLUTION, 0, false,
         QStringLiteral("VidResolution"), &ItemRecord::VidResolution},
        {COL_FILEPROP_VIDEO_FPS, COL_FILEPROP_VIDEO_FPS, 0, false, QStringLiteral("VidFPS"),
         &ItemRecord::VidFPS},
        {COL_FILEPROP_VIDEO_BITRATE, COL_FILEPROP_VIDEO_BITRATE, 0, false, QStringLiteral("VidBitrate"),
         &ItemRecord::VidBitrate},
        {COL_FILEPROP_VIDEO_AUDIO_CODEC, COL_FILEPROP_VIDEO_AUDIO_CODEC, 0, false, QStringLiteral("AudCodec"),
         &ItemRecord::AudCodec},
        {COL_FILEPROP_VIDEO_AUDIO_SAMPLE, COL_FILEPROP_VIDEO_AUDIO_SAMPLE, 0, false,
         QStringLiteral("AudSamples"), &ItemRecord::AudSamples},
        {COL_FILEPROP_VIDEO_AUDIO_BITRATE, COL_FILEPROP_VIDEO_AUDIO_BITRATE, 0, false,
         QStringLiteral("AudBitrate"), &ItemRecord::AudBitrate},
        {COL_FILEPROP_VIDEO_AUDIO_CHANNELS, COL_FILEPROP_VIDEO_AUDIO_CHANNELS, 0, false,
         QStringLiteral("AudChannels"), &ItemRecord::AudChannels},
        {COL_PERCENT, COL_PERCENT, 0, false, QStringLiteral("COL_PERCENT"), &ItemRecord::COL_PERCENT},
    }};
    return columns;
}

// Each column number must appear exactly once, since a list file holds one field per entry. Range
// follows Source here, while in the grid it comes before Progress.
const std::array<int, ItemColumnCount>& FileFieldOrder() {
    static const std::array<int, ItemColumnCount> order{
        ColInc,
        ColType,
        ColFile,
        ColTime,
        ColSize,
        ColProgress,
        ColSource,
        ColRange,
        ColRangeAll,
        ColRangeStartTime,
        ColRangeLengthTime,
        ColRangeMB,
        ColFileInfo,
        ColTagTitle,
        ColTagAuth,
        ColTagComment,
        ColVideoCodec,
        ColVideoResolution,
        ColVideoFps,
        ColVideoBitrate,
        ColAudioCodec,
        ColAudioSample,
        ColAudioBitrate,
        ColAudioChannels,
        ColPercent,
    };
    return order;
}

// The map is built once from ItemColumns and stores i + 1, so 0 is left free to mean unknown.
// "Range" gives 6 and any other text gives 0.
int ItemColumnOfKey(const QString& key) {
    static const QHash<QString, int> byKey = [] {
        QHash<QString, int> h;
        for (int i = 0; i < ItemColumnCount; ++i)
            h.insert(ItemColumns()[i].key, i + 1);
        return h;
    }();
    return byKey.value(key, 0);
}

// The column must be 1 to 25; nothing is checked here, so callers such as ItemsList::cell check
// the bounds first.
QString& ItemRecord::at(int column) {
    return this->*(ItemColumns()[column - 1].field);
}

const QString& ItemRecord::at(int column) const {
    return this->*(ItemColumns()[column - 1].field);
}

// Column 0 means an unknown key, which reads as an empty text without touching at().
QString ItemRecord::value(const QString& key) const {
    const int c = ItemColumnOfKey(key);
    return c ? at(c) : QString();
}

// An unknown key gives 0 and nothing is written.
void ItemRecord::setValue(const QString& key, const QString& text) {
    if (const int c = ItemColumnOfKey(key)) at(c) = text;
}

// Every field not set here stays empty, Source included, until the adder fills it.
ItemRecord ItemRecord::NewItem() {
    ItemRecord r;
    r.Inc = QStringLiteral("1");
    r.Range = QStringLiteral("All");
    r.RangeAll = QStringLiteral("1");
    r.COL_PERCENT = QStringLiteral("0");
    r.Progress = QStringLiteral("Ready.");
    return r;
}

// The fraction takes the leading number of the text divided by 100, written with up to 15
// significant digits, so "45" gives "0.45". The shown text needs the whole trimmed text to parse
// as a finite number: "45.5" shows "46%", and "0.4" rounds to zero and shows "%". Any other text
// is kept as given, followed by "%".
void SetProgress(ItemRecord& item, const QString& sText, bool bPercent) {
    if (!bPercent) {
        item.COL_PERCENT = QStringLiteral("0");
        item.Progress = sText;
        return;
    }
    item.COL_PERCENT = QString::number(LeadingNumber(sText) / 100.0, 'g', 15);
    bool ok = false;
    const double v = sText.trimmed().toDouble(&ok);
    QString shown = sText;
    if (ok && std::isfinite(v)) {
        // Whole number, halves away from zero; a zero shows no digits at all.
        const double r = std::round(v);
        shown = r == 0 ? QString() : QString::number(static_cast<qint64>(r));
    }
    item.Progress = shown + QLatin1Char('%');
}

// Texts that are not finite numbers, and values at or below zero, give 0, while values of 1 and
// above give 1: "1.7" gives 1 and "0.45" stays 0.45.
double ProgressFraction(const QString& percentText) {
    bool ok = false;
    const double v = percentText.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0) return 0;
    return v >= 1 ? 1 : v;
}

} // namespace rb
