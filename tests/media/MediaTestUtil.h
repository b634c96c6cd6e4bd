#pragma once
// Running conversions in tests and reading their results back with ffprobe.
#include "core/convert/ControlProperties.h"
#include "media/convert/ConvertJob.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QString>
#include <string>
#include <vector>

namespace rb::test {

// What one conversion reported.
struct Outcome {
    std::vector<std::pair<int, std::string>> errors;
    std::vector<int> percents;
    int dones = 0;
    bool produced = false;

    // The first code other than the warnings 6 and 11, or 0.
    int failure() const;
    bool warned() const; // a code 6 came
    // The text of the first event with this code, "" when none came.
    std::string text(int code) const;
    std::string describe() const;
};

// Runs the conversion on this thread: with settings built in code, or with the conversion
// control's properties (list positions), turned into settings as the control turns them.
Outcome Convert(const media::ConvertSettings& s);
Outcome Convert(const ControlProperties& p);
// The control's properties for a conversion to the format at that position of the list.
ControlProperties Settings(const QString& source, const QString& destination, int format);

// ffprobe entries as one text, "" when ffprobe fails.
QString ProbeText(const QString& path, const QString& entries, const QString& selector = QString());
double ProbeDuration(const QString& path);
// Codec names of the file's streams of one kind ("v" or "a"), joined by ",".
QString Codecs(const QString& path, const QString& kind);

// One ffprobe run for what most checks need.
struct Summary {
    QString format; // format_name
    double duration = -1;
    QString video; // codec names of the picture streams, joined by ","
    QString audio;
    QString size; // "WxH" of the first picture stream
    QString tags; // every format and stream tag, "key=value" lines
};
Summary Summarize(const QString& path);

// The luma of the first frame, one byte a pixel, as ffmpeg decodes it (turned upright by the
// display matrix, as players show it).
QByteArray FirstFrameLuma(const QString& file);
// The luma of frame `index` (counted from 0), as above; empty when there is no such frame.
QByteArray FrameLuma(const QString& file, int index);
// The average of a luma picture's bytes in the box (x, y, w, h).
double MeanLuma(const QByteArray& luma, int width, int x, int y, int w, int h);

// Makes a clip with the ffmpeg tool: lavfi inputs and output options given as they are.
bool MakeMedia(const QString& path, const QStringList& args);
// The files in a folder whose names end with ".part" (the engine's temporary outputs).
QStringList Leftovers(const QString& folder);

} // namespace rb::test
