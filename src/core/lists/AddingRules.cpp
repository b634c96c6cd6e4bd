/*
 * Turns a file on its way into an items list into a row: the media probe's results become texts,
 * the path is checked for a supported extension, a usable name and duplicates, and the row is
 * filled from the probe and the global tag options. The message helpers word the refusals and the
 * duplicate question that the caller shows.
 */
#include "AddingRules.h"

#include "ItemsListFile.h"
#include "core/files/DialogResult.h"
#include "core/settings/AppOptions.h"
#include "core/text/TextHelpers.h"
#include "media/probe/MediaProbe.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace rb {

ProbeTexts ProbeForList(const QString& path, const std::atomic<bool>* abort) {
    const media::ProbeResult r = media::ProbeMedia(QFile::encodeName(path).toStdString(), abort);
    ProbeTexts t;
    t.ok = r.ok;
    // A failed probe fills only the error text; every other field keeps its default, so the caller
    // must check ok first.
    if (!r.ok) {
        t.Error = QString::fromStdString(r.errorText);
        return t;
    }
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    // Rounded to the nearest second, halves away from zero: 59.5 seconds becomes 60, shown as
    // 0:01:00.
    t.DurationSeconds = static_cast<int>(std::lround(r.durationSeconds));
    t.DurationText = SecondsAsTimeString(t.DurationSeconds);
    t.VideoCodec = q(r.videoCodec);
    t.VideoResolution = q(r.videoResolution);
    t.VideoFps = q(r.videoFps);
    t.VideoBitrate = q(r.videoBitrate);
    t.AudioCodec = q(r.audioCodec);
    t.AudioSample = q(r.audioSample);
    t.AudioBitrate = q(r.audioBitrate);
    t.AudioChannels = r.audioChannels;
    return t;
}

QString getLegaName(const QString& name) {
    QString out = name;
    // Only the first occurrence of each character goes: "a:b:c" becomes "ab:c".
    for (const QChar c : {QLatin1Char(':'), QLatin1Char('?'), QLatin1Char('<'), QLatin1Char('>'),
                          QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char('*'), QLatin1Char('|')}) {
        const int at = out.indexOf(c);
        if (at >= 0) out.remove(at, 1);
    }
    return out;
}

bool CheckFormatSupported(const QString& path) {
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // With no dot the whole path is taken as the extension; "clip.MPG" is looked up as "*.mpg".
    const QString ext = dot < 0 ? path : path.mid(dot + 1);
    return SupportedFormatsFilter().contains(QStringLiteral("*.") + ext.toLower());
}

QString GetFileInfo(const ProbeTexts& p) {
    return QStringLiteral("Video: ") + p.VideoCodec + QStringLiteral(", ") + p.VideoResolution +
           QStringLiteral(", ") + p.VideoFps + QStringLiteral("\r\nAudio: ") + p.AudioCodec +
           QStringLiteral(", ") + p.AudioSample + QStringLiteral(", ") + p.AudioBitrate +
           QStringLiteral(", ") + (p.AudioChannels == 2 ? QStringLiteral("STEREO") : QStringLiteral("MONO"));
}

ItemRecord MakeAddedItem(const QString& path, qint64 fileSize, const ProbeTexts& p) {
    ItemRecord r = ItemRecord::NewItem();
    r.Inc = QStringLiteral("1");
    // Any one video text makes the row type "2"; a file with none of them gets "3".
    const bool video = !p.VideoCodec.isEmpty() || !p.VideoFps.isEmpty() || !p.VideoResolution.isEmpty();
    r.Type = video ? QStringLiteral("2") : QStringLiteral("3");
    r.ItemName = getLegaName(GetFileName(path));
    r.Time = p.DurationText;
    r.Size = FormatSize(static_cast<double>(fileSize));
    r.Source = path;
    r.Range = QStringLiteral("All");
    r.RangeAll = QStringLiteral("1");
    r.Info = GetFileInfo(p);
    // New rows take their tags from the global options, not from the file.
    r.TagTitle = g_Options.IDvTags.sTitle;
    r.TagAuth = g_Options.IDvTags.sAuthor;
    r.TagComment = g_Options.IDvTags.sComment;
    r.VidCodec = p.VideoCodec;
    r.VidResolution = p.VideoResolution;
    r.VidFPS = p.VideoFps;
    r.VidBitrate = p.VideoBitrate;
    r.AudCodec = p.AudioCodec;
    r.AudSamples = p.AudioSample;
    r.AudBitrate = p.AudioBitrate;
    r.AudChannels = QString::number(p.AudioChannels);
    r.COL_PERCENT = QStringLiteral("0");
    // A new row starts at 0 percent with the progress text "Ready.".
    SetProgress(r, QStringLiteral("Ready."), false);
    return r;
}

bool IsFileInList(const std::vector<ItemRecord>& rows, const QString& path) {
    // The comparison is exact and case-sensitive, so the same file reached by a differently
    // spelled path is not found.
    for (const ItemRecord& r : rows)
        if (r.Source == path) return true;
    return false;
}

bool IsValidUtf8Name(const QString& path) {
    // Undecodable bytes turn into the replacement character; a name that really holds one
    // is still found on disk.
    return !path.contains(QChar::ReplacementCharacter) || QFileInfo::exists(path);
}

QString NameRefusal(const QString& path) {
    if (!IsValidUtf8Name(path)) return kNotUtf8Name;
    // The checks run in order, UTF-8, then line breaks, then markup, and the first one that fails
    // gives the reason.
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        return QStringLiteral("The file name holds a line break, which an items list cannot keep.");
    // The list keeps the path and the name shown in the grid, which loses a few characters
    // ("<IT:EM>" is shown as "<ITEM>"): neither may hold a piece of the list file's markup.
    for (const QString& kept : {path, getLegaName(GetFileName(path))})
        if (const QString markup = ListMarkupIn(kept); !markup.isEmpty())
            return QStringLiteral("The file name holds \"") + markup +
                   QStringLiteral("\", which an items list cannot keep.");
    // Empty means the name may enter the list.
    return {};
}

QString CannotAddMessage(const QString& path, const QString& reason) {
    return QStringLiteral("Cannot add: \r\n") + path + QStringLiteral("\r\n\r\n") + reason;
}

QString DuplicateQuestion(const QString& path) {
    return QStringLiteral("The file: '") + path +
           QStringLiteral("' is already exists.\r\n\r\nAdd it anyway?");
}

} // namespace rb
