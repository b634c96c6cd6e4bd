#pragma once
// The rules every file follows on its way into an items list: the probe's texts, the
// supported-extension test, the display name, the information text and the new row.
#include "ItemRecord.h"

#include <QString>
#include <atomic>
#include <vector>

namespace rb {

// What the items list keeps of a probe, in the forms the grid shows.
struct ProbeTexts {
    bool ok = false;
    QString DurationText; // "H:MM:SS"
    int DurationSeconds = 0;
    QString VideoCodec, VideoResolution, VideoFps, VideoBitrate;
    QString AudioCodec, AudioSample, AudioBitrate;
    int AudioChannels = 0;
    QString Error; // why not ok: an effects script's line and fault among others
};

// Probes a file with the media engine; safe to call from any thread. Setting `abort` ends the
// probe at its next read, not ok.
ProbeTexts ProbeForList(const QString& path, const std::atomic<bool>* abort = nullptr);

// The name without the first ":", "?", "<", ">", "\", "/", "*" and "|" (each once, in that order).
QString getLegaName(const QString& name);
// True when "*." and the lower-cased extension occur anywhere in the supported formats filter.
bool CheckFormatSupported(const QString& path);
// "Video: codec, resolution, fps" CR LF "Audio: codec, sample, bitrate, STEREO|MONO".
QString GetFileInfo(const ProbeTexts& p);
// The row of a newly accepted file.
ItemRecord MakeAddedItem(const QString& path, qint64 fileSize, const ProbeTexts& p);
// True when a row's source path equals the path exactly.
bool IsFileInList(const std::vector<ItemRecord>& rows, const QString& path);

// False for a path whose bytes were not UTF-8: they were lost when the name became text, so
// no file can be opened by it.
bool IsValidUtf8Name(const QString& path);
inline const QString kNotUtf8Name = QStringLiteral("The file name is not valid UTF-8");
// Why a file cannot enter an items list by its name alone (not UTF-8; a line break or a piece
// of the list file's markup such as "<ITEM>", which a list file cannot keep); empty when it can.
QString NameRefusal(const QString& path);

// "Cannot add: " CR LF, the path, two CR LF and the reason ("Format is not supported.").
QString CannotAddMessage(const QString& path,
                         const QString& reason = QStringLiteral("Format is not supported."));
QString DuplicateQuestion(const QString& path);

} // namespace rb
