#pragma once
// What the recorder tests read back from the files it writes, with tools of their own: the
// header's bytes as they stand, sox for the main frequency, ffmpeg for gaps of silence.
#include <QString>
#include <functional>

namespace rb::test {

struct WavHeaderFields {
    int formatTag = 0, channels = 0, samplesPerSec = 0, avgBytesPerSec = 0, blockAlign = 0, bitsPerSample = 0;
    qint64 dataBytes = 0;
    bool read = false;
};
// The fields of a 44-byte PCM header, straight from the file.
WavHeaderFields ReadHeaderBytes(const QString& path);
// The file's length as ffprobe reads it (-1 when it cannot).
double ProbedSeconds(const QString& path);
// The main frequency sox finds in the first channel ("Rough frequency", which it reads from
// the crossings of zero: on two channels at once it would be wrong), -1 when it cannot tell.
double MainFrequency(const QString& path);
// How far that reading may be from the true frequency: it counts crossings of zero, and a block
// of sound dropped on a busy machine adds a few.
constexpr double kFrequencyTolerance = 30;
// The longest stretch of silence (quieter than -40 dB) ffmpeg finds, in seconds.
double LongestSilence(const QString& path);
// Lets events run until `done` holds; false when it did not within `ms`.
bool WaitFor(const std::function<bool()>& done, int ms = 30000);

} // namespace rb::test
