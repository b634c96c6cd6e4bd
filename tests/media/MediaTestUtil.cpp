/*
 * Runs conversions on the calling thread and gathers every event into an Outcome. It also reads
 * results back by running ffprobe and ffmpeg as outside programs. Convert hands the job callbacks
 * that write into a local Outcome by reference and returns it once RunHere is done. Summarize
 * parses ffprobe's JSON into a Summary, and the luma helpers take raw one-byte-a-pixel gray
 * pictures from ffmpeg's output for MeanLuma to average.
 */
#include "MediaTestUtil.h"

#include "media/convert/ConvertErrors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace rb::test {

// Codes are read in the order they came. kAdjusted and kSourceEndedEarly are passed over, so a run
// with only those counts as no failure.
int Outcome::failure() const {
    for (const auto& [code, text] : errors)
        if (code != media::kAdjusted && code != media::kSourceEndedEarly) return code;
    return 0;
}

std::string Outcome::text(int code) const {
    for (const auto& e : errors)
        if (e.first == code) return e.second;
    return {};
}

// Looks for the literal code 6 in any event.
bool Outcome::warned() const {
    for (const auto& e : errors)
        if (e.first == 6) return true;
    return false;
}

// Makes one text for a failed check's message: the counts first, then one line per error.
std::string Outcome::describe() const {
    std::string s = "dones=" + std::to_string(dones) + " produced=" + std::to_string(produced);
    for (const auto& [code, text] : errors)
        s += "\n  error " + std::to_string(code) + ": " + text;
    return s;
}

Outcome Convert(const media::ConvertSettings& s) {
    Outcome o;
    media::ConvertEvents ev;
    // Only the percent is kept; the other two values are ignored.
    ev.progress = [&](int p, int, double) { o.percents.push_back(p); };
    ev.error = [&](int code, const std::string& text) { o.errors.emplace_back(code, text); };
    // dones counts the calls, so a test can demand exactly one. produced keeps the value of the
    // last call.
    ev.done = [&](bool produced) {
        ++o.dones;
        o.produced = produced;
    };
    // Nothing sets the flag, so the job always runs to its end.
    std::atomic<bool> abort{false};
    media::ConvertJob::RunHere(s, ev, abort);
    return o;
}

Outcome Convert(const ControlProperties& p) {
    return Convert(ToMediaSettings(p));
}

ControlProperties Settings(const QString& source, const QString& destination, int format) {
    ControlProperties s;
    s.sourceFile = source.toStdString();
    s.destinationFile = destination.toStdString();
    s.outputFormat = format;
    return s;
}

QString ProbeText(const QString& path, const QString& entries, const QString& selector) {
    return Probe(path, entries, selector);
}

// Anything that does not read as a number, including the "" of a failed ffprobe, gives -1.
double ProbeDuration(const QString& path) {
    bool ok = false;
    const double d = Probe(path, QStringLiteral("format=duration")).toDouble(&ok);
    return ok ? d : -1;
}

QString Codecs(const QString& path, const QString& kind) {
    // ffprobe writes one codec name per line. Empty lines are dropped before the names are joined.
    return Probe(path, QStringLiteral("stream=codec_name"), kind).split('\n', Qt::SkipEmptyParts).join(',');
}

Summary Summarize(const QString& path) {
    Summary r;
    QString json;
    // When ffprobe fails, the Summary keeps its defaults: empty texts and a duration of -1.
    if (RunProgram(
            QStringLiteral("ffprobe"),
            {"-v", "error", "-show_entries",
             "format=format_name,duration:format_tags:stream=codec_type,codec_name,width,height:stream_tags",
             "-of", "json", path},
            &json) != 0)
        return r;
    const QJsonObject root = QJsonDocument::fromJson(json.toUtf8()).object();
    const QJsonObject format = root.value("format").toObject();
    r.format = format.value("format_name").toString();
    bool ok = false;
    // ffprobe's JSON gives the duration as a string. A missing or unreadable one leaves -1.
    const double d = format.value("duration").toString().toDouble(&ok);
    if (ok) r.duration = d;
    auto addTags = [&](const QJsonObject& tags) {
        for (auto it = tags.begin(); it != tags.end(); ++it)
            r.tags += it.key() + "=" + it.value().toString() + "\n";
    };
    addTags(format.value("tags").toObject());
    QStringList video, audio;
    for (const QJsonValue& v : root.value("streams").toArray()) {
        const QJsonObject st = v.toObject();
        const QString type = st.value("codec_type").toString();
        if (type == "video") {
            // Only the first picture stream sets the size, while every picture stream adds its
            // codec.
            if (video.isEmpty())
                r.size = QString::number(st.value("width").toInt()) + "x" +
                         QString::number(st.value("height").toInt());
            video << st.value("codec_name").toString();
        } else if (type == "audio") {
            audio << st.value("codec_name").toString();
        }
        // Stream tags follow the format's tags, one "key=value" line each, in stream order.
        addTags(st.value("tags").toObject());
    }
    r.video = video.join(',');
    r.audio = audio.join(',');
    return r;
}

QByteArray FirstFrameLuma(const QString& file) {
    QByteArray luma;
    const int rc = RunProgramBytes(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-frames:v", "1", "-f",
                                                              "rawvideo", "-pix_fmt", "gray", "-"},
                                   &luma);
    return rc == 0 ? luma : QByteArray();
}

QByteArray FrameLuma(const QString& file, int index) {
    QByteArray luma;
    const int rc = RunProgramBytes(QStringLiteral("ffmpeg"),
                                   {"-v", "error", "-i", file, "-vf", QString("select=eq(n\\,%1)").arg(index),
                                    "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                                   &luma);
    return rc == 0 ? luma : QByteArray();
}

// Pixel (c, r) is byte r * width + c. Bytes past the end of the buffer are skipped, and -1 comes
// back when none was counted, as for an empty picture. For example, width 4 and box (1, 1, 2, 1)
// average bytes 5 and 6.
double MeanLuma(const QByteArray& luma, int width, int x, int y, int w, int h) {
    double sum = 0;
    int n = 0;
    for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c) {
            const qsizetype i = qsizetype(r) * width + c;
            if (i >= luma.size()) continue;
            sum += static_cast<unsigned char>(luma[i]);
            ++n;
        }
    return n ? sum / n : -1;
}

bool MakeMedia(const QString& path, const QStringList& args) { return RunFfmpeg(args, path); }

// Temporary names start with '.', so hidden files must be listed too.
QStringList Leftovers(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
}

} // namespace rb::test
