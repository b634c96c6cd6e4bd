/*
 * Runs the probe command. Each named file is opened with one cVideo, and its information lines are
 * printed as "Name: value", with an empty line between files. Help and "--" are recognised only as
 * the first argument; otherwise any argument starting with "--" is a usage error. A file that
 * fails the UTF-8 check or cannot be opened is reported on out and makes the exit status 1, while
 * the remaining files are still printed.
 */
#include "ProbeCommand.h"

#include "core/convert/cVideo.h"
#include "core/lists/AddingRules.h"
#include "core/text/TextHelpers.h"

#include <QFileInfo>

namespace rb::cli {

QString ProbeHelp() {
    return QStringLiteral(
        "Usage: reelbatch-cli probe [--] FILE...\n"
        "\n"
        "Prints, for each file, what the main window's information panel shows: its time,\n"
        "size, video codec, resolution, frame rate and bitrate, and its audio codec, sample\n"
        "rate and bitrate, as \"Name: value\" lines, an empty line between files. A file that\n"
        "cannot be read gets \"Format is not supported.\" instead; for an effects script (.avs)\n"
        "a \"Reason:\" line follows with the script's line at fault and why.\n"
        "\n"
        "  --      everything after it is a file, also names that begin with \"-\"\n"
        "  --help  show this help\n"
        "\n"
        "Exit status: 0 when every file was read, 1 when any was not (its \"File Name:\" line\n"
        "is followed by the reason), 2 on a usage error.\n");
}

int RunProbe(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList files = args;
    // Only the first argument is checked for help, so "probe a.mp4 --help" becomes a usage error
    // in the loop below.
    if (!files.isEmpty() &&
        (files.first() == QLatin1String("--help") || files.first() == QLatin1String("-h"))) {
        out << ProbeHelp();
        out.flush();
        return 0;
    }
    // A leading "--" is dropped, and no other argument is then checked for options.
    if (!files.isEmpty() && files.first() == QLatin1String("--")) {
        files.removeFirst();
    } else {
        // An option this command does not know is a usage error, as in the other commands; a
        // file whose name begins with "--" follows "--".
        for (const QString& a : std::as_const(files)) {
            if (a.startsWith(QLatin1String("--"))) {
                err << "reelbatch-cli probe: bad argument '" << a << "'\n";
                // Clearing the files turns one unknown option into the usage error below, even
                // when real files were also named.
                files.clear();
                break;
            }
        }
    }
    if (files.isEmpty()) {
        err << "Usage: reelbatch-cli probe [--] FILE...\n";
        err.flush();
        return 2;
    }
    cVideo video;
    bool anyFailed = false;
    bool first = true;
    for (const QString& path : files) {
        // The blank line goes before every file except the first, so none trails the output.
        if (!first) out << '\n';
        first = false;
        out << "File Name: " << GetFileName(path) << '\n';
        // A file that fails the UTF-8 check is never opened; its reason follows its name line.
        if (!IsValidUtf8Name(path)) {
            out << kNotUtf8Name << '\n';
            anyFailed = true;
            continue;
        }
        // Any nonzero result from OpenSource counts as a failure, and that file's lines end after
        // the reason.
        if (video.OpenSource(path) != 0) {
            out << "Format is not supported.\n";
            // An effects script says which of its lines could not be read, and why.
            if (path.endsWith(QLatin1String(".avs"), Qt::CaseInsensitive) &&
                !video.SourceInfo().errorText.empty())
                out << "Reason: " << QString::fromStdString(video.SourceInfo().errorText) << '\n';
            anyFailed = true;
            continue;
        }
        // The rows are listed in the panel's order. The size comes from the file on disk; every
        // other value comes from the opened video.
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
