#pragma once
// One item of an items list: the 25 text fields of a row of the items grid, named after the
// tags they carry in a list file. The two icon fields hold their icon number as text.
#include <QString>

#include <array>

namespace rb {

// Column keys of the items grid. Every window reads and writes items through these.
namespace ColumnKey {
inline const QString Inc = QStringLiteral("Inc");
inline const QString Type = QStringLiteral("Type");
inline const QString File = QStringLiteral("File");
inline const QString Time = QStringLiteral("Time");
inline const QString Size = QStringLiteral("Size");
inline const QString Range = QStringLiteral("Range");
inline const QString Progress = QStringLiteral("Progress");
inline const QString COL_SOURCE = QStringLiteral("COL_SOURCE");
inline const QString COL_RANGE_ALL = QStringLiteral("COL_RANGE_ALL");
inline const QString COL_RANGE_START_TIME = QStringLiteral("COL_RANGE_START_TIME");
inline const QString COL_RANGE_LENGTH_TIME = QStringLiteral("COL_RANGE_LENGTH_TIME");
inline const QString COL_RANGE_MB = QStringLiteral("COL_RANGE_MB");
inline const QString COL_FILE_INFO = QStringLiteral("COL_FILE_INFO");
inline const QString COL_TAG_TITLE = QStringLiteral("COL_TAG_TITLE");
inline const QString COL_TAG_AUTH = QStringLiteral("COL_TAG_AUTH");
inline const QString COL_TAG_COMMENT = QStringLiteral("COL_TAG_COMMENT");
inline const QString COL_FILEPROP_VIDEO_CODEC = QStringLiteral("COL_FILEPROP_VIDEO_CODEC");
inline const QString COL_FILEPROP_VIDEO_RESOLUTION = QStringLiteral("COL_FILEPROP_VIDEO_RESOLUTION");
inline const QString COL_FILEPROP_VIDEO_FPS = QStringLiteral("COL_FILEPROP_VIDEO_FPS");
inline const QString COL_FILEPROP_VIDEO_BITRATE = QStringLiteral("COL_FILEPROP_VIDEO_BITRATE");
inline const QString COL_FILEPROP_VIDEO_AUDIO_CODEC = QStringLiteral("COL_FILEPROP_VIDEO_AUDIO_CODEC");
inline const QString COL_FILEPROP_VIDEO_AUDIO_SAMPLE = QStringLiteral("COL_FILEPROP_VIDEO_AUDIO_SAMPLE");
inline const QString COL_FILEPROP_VIDEO_AUDIO_BITRATE = QStringLiteral("COL_FILEPROP_VIDEO_AUDIO_BITRATE");
inline const QString COL_FILEPROP_VIDEO_AUDIO_CHANNELS = QStringLiteral("COL_FILEPROP_VIDEO_AUDIO_CHANNELS");
inline const QString COL_PERCENT = QStringLiteral("COL_PERCENT");
} // namespace ColumnKey

inline constexpr int ItemColumnCount = 25;

// Column numbers of the items grid, counted from 1 like the grid counts them.
enum ItemColumn : int {
    ColInc = 1,
    ColType,
    ColFile,
    ColTime,
    ColSize,
    ColRange,
    ColProgress,
    ColSource,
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

// Drawing flags of the Progress cells: centred, single line, end ellipsis.
inline constexpr int ProgressDrawFlags = 32801;

struct ItemRecord {
    QString Inc;        // icon number: "1" marked, "0" not marked
    QString Type;       // icon number: "2" video, "3" audio, "" no icon
    QString ItemName;   // display name (column File)
    QString Time;       // duration text
    QString Size;       // file size text
    QString Range;      // "All" or the range text
    QString Progress;   // status text such as "Ready." or "45%"
    QString Source;     // full path of the source file
    QString RangeAll;   // "1" when the whole file is converted
    QString RangeStart; // whole seconds
    QString RangeLen;   // whole seconds
    QString RangeMB;    // output size limit in megabytes
    QString Info;       // file information text
    QString TagTitle;   // tag patterns
    QString TagAuth;
    QString TagComment;
    QString VidCodec;
    QString VidResolution;
    QString VidFPS;
    QString VidBitrate;
    QString AudCodec;
    QString AudSamples;
    QString AudBitrate;
    QString AudChannels;
    QString COL_PERCENT; // progress as a fraction 0 to 1, "0" when idle

    // The field shown in grid column `column` (1 to 25).
    QString& at(int column);
    const QString& at(int column) const;
    // The field of a column key; an unknown key gives an empty text and writes nothing.
    QString value(const QString& key) const;
    void setValue(const QString& key, const QString& text);

    // A freshly added item: marked, whole range, idle.
    static ItemRecord NewItem();

    bool operator==(const ItemRecord&) const = default;
};

struct ItemColumnDef {
    QString key;
    QString caption;
    int width; // pixels; 0 = the grid's default (hidden data columns)
    bool shown;
    QString fileTag; // the tag in a list file
    QString ItemRecord::*field;
};

// The 25 columns of the items grid in grid order (index = column number - 1).
const std::array<ItemColumnDef, ItemColumnCount>& ItemColumns();
// Column numbers in the order their fields stand in a list file.
const std::array<int, ItemColumnCount>& FileFieldOrder();
// The column number of a key, 0 when the key is not one of the items grid.
int ItemColumnOfKey(const QString& key);

// The progress cells of an item. With bPercent the text is a percentage: the fraction gets the
// number divided by 100 and the shown text the whole number followed by "%" (a zero shows as
// "%" alone). Without bPercent the text is shown as it is and the fraction is "0".
void SetProgress(ItemRecord& item, const QString& sText, bool bPercent);
// The fraction 0 to 1 of a COL_PERCENT text, clamped; 0 when the text is not a number.
double ProgressFraction(const QString& percentText);

} // namespace rb
