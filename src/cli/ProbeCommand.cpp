#include "ProbeCommand.h"

#include "core/convert/cVideo.h"
#include "core/text/TextHelpers.h"

#include <QFileInfo>

namespace rb::cli {

int RunProbe(const QStringList& args, QTextStream& out) {
    QStringList files = args;
    if (!files.isEmpty() && files.first() == QLatin1String("--")) files.removeFirst();
    cVideo video;
    bool anyFailed = false;
    bool first = true;
    for (const QString& path : files) {
        if (!first) out << '\n';
        first = false;
        out << "File Name: " << GetFileName(path) << '\n';
        if (video.OpenSource(path) != 0) {
            out << "Format is not supported.\n";
            anyFailed = true;
            continue;
        }
        const struct {
            const char* name;
            QString value;
        } rows[] = {
            {"Total Time", video.DurationText()},
            {"File Size", FormatSize(double(QFileInfo(path).size()))},
            {"Video Codec", video.InfoVideoCodec()},
            {"Video Resolution", video.InfoVideoResolution()},
            {"Video FPS", video.InfoVideoFps()},
            {"Bitrate", video.InfoVideoBitrate()},
            {"Audio Codec", video.InfoAudioCodec()},
            {"Audio Sample", video.InfoAudioSample()},
            {"Audio Bitrate", video.InfoAudioBitrate()},
        };
        for (const auto& row : rows)
            out << row.name << ": " << row.value << '\n';
    }
    out.flush();
    return anyFailed ? 1 : 0;
}

} // namespace rb::cli
