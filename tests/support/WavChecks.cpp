/*
 * Reads back what the recorder wrote, either from the file's own bytes or from the text that
 * outside tools print. ReadHeaderBytes decodes the fixed 44-byte header. The length, main
 * frequency and longest silence come from a probe, sox and ffmpeg. WaitFor keeps the event loop
 * running until a condition holds.
 */
#include "WavChecks.h"

#include "TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace rb::test {

WavHeaderFields ReadHeaderBytes(const QString& path) {
    WavHeaderFields h;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return h;
    const QByteArray b = f.read(44);
    // The fields are read at fixed offsets, so only a header with "data" at byte 36 is accepted;
    // any other file leaves read false and every field zero.
    if (b.size() < 44 || !b.startsWith("RIFF") || b.mid(36, 4) != "data") return h;
    // Little-endian: bytes 01 02 give 0x0201; u32 joins two such halves.
    auto u16 = [&](int at) { return int(quint8(b[at]) | (quint8(b[at + 1]) << 8)); };
    auto u32 = [&](int at) { return qint64(quint32(u16(at)) | (quint32(u16(at + 2)) << 16)); };
    h.formatTag = u16(20);
    h.channels = u16(22);
    h.samplesPerSec = int(u32(24));
    h.avgBytesPerSec = int(u32(28));
    h.blockAlign = u16(32);
    h.bitsPerSample = u16(34);
    h.dataBytes = u32(40);
    h.read = true;
    return h;
}

double ProbedSeconds(const QString& path) {
    bool ok = false;
    const double d = Probe(path, QStringLiteral("format=duration")).toDouble(&ok);
    return ok ? d : -1;
}

double MainFrequency(const QString& path) {
    QString out, err;
    if (RunProgram(QStringLiteral("sox"),
                   {path, QStringLiteral("-n"), QStringLiteral("remix"), QStringLiteral("1"),
                    QStringLiteral("stat")},
                   &out, &err) != 0)
        return -1;
    // sox prints its stat report on stderr, which is why err is searched.
    const auto m = QRegularExpression(QStringLiteral("Rough\\s+frequency:\\s+(\\d+)")).match(err);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

double LongestSilence(const QString& path) {
    QString out, err;
    RunProgram(QStringLiteral("ffmpeg"),
               {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"), path,
                QStringLiteral("-af"), QStringLiteral("silencedetect=noise=-40dB:duration=0.02"),
                QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
               &out, &err);
    double longest = 0;
    // silencedetect also reports on stderr.
    auto it = QRegularExpression(QStringLiteral("silence_duration: ([0-9.]+)")).globalMatch(err);
    while (it.hasNext())
        longest = qMax(longest, it.next().captured(1).toDouble());
    // A silence still open at the end is told by its start alone.
    auto starts = QRegularExpression(QStringLiteral("silence_start: ([0-9.]+)")).globalMatch(err);
    int nStarts = 0;
    double lastStart = 0;
    while (starts.hasNext()) {
        lastStart = starts.next().captured(1).toDouble();
        ++nStarts;
    }
    const int nEnds = int(err.count(QStringLiteral("silence_end")));
    // With 3 starts, 2 ends and a last start of 9.5 s in a 10 s file, the open stretch counts as
    // 0.5 s; a failed probe (-1) makes it negative, so it never wins.
    if (nStarts > nEnds) longest = qMax(longest, ProbedSeconds(path) - lastStart);
    return longest;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        // qWait processes events, so signals can make done true; the timeout may be overshot by
        // one wait.
        QTest::qWait(5);
    }
    return true;
}

} // namespace rb::test
