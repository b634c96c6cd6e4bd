/*
 * Builds PCM format records from numbers or from the recorder's list texts, and checks whether the
 * recorder can record one; block align and byte rate are always derived from bits, rate and
 * channels, so the three agree.
 */
#include "WaveFormat.h"

#include <cmath>

namespace rb {

WaveFormat MakeWaveFormat(int bitsPerSample, int samplesPerSec, int channels) {
    WaveFormat f;
    f.formatTag = 1;
    f.channels = static_cast<std::uint16_t>(channels);
    f.samplesPerSec = static_cast<std::uint32_t>(samplesPerSec);
    f.bitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
    // Example: 16-bit stereo gives 2 × 16 ÷ 8 = 4 bytes a frame, and at 44100 samples a second a
    // byte rate of 176400.
    f.blockAlign = static_cast<std::uint16_t>(std::lround(channels * bitsPerSample / 8.0));
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
    f.extraSize = 0;
    return f;
}

WaveFormat WaveFormatFromLists(const QString& bits, const QString& samplesPerSec, const QString& channels) {
    // A list text that is not a number reads as 0 through toInt, and UnsupportedRecordingFormat
    // refuses a record with 0 bits or 0 samples a second.
    return MakeWaveFormat(bits.trimmed().toInt(), samplesPerSec.trimmed().toInt(),
                          channels == QLatin1String("Stereo") ? 2 : 1);
}

QString UnsupportedRecordingFormat(const WaveFormat& f) {
    if (f.formatTag != 1) return QStringLiteral("Only PCM sound can be recorded.");
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16)
        return QStringLiteral("%1 bits per sample cannot be recorded: choose 8 or 16.").arg(f.bitsPerSample);
    if (f.samplesPerSec < 8000 || f.samplesPerSec > 44100)
        return QStringLiteral("%1 samples per second cannot be recorded: choose 8000 to 44100.")
            .arg(f.samplesPerSec);
    if (f.channels != 1 && f.channels != 2)
        return QStringLiteral("%1 channels cannot be recorded: choose Mono or Stereo.").arg(f.channels);
    return {};
}

} // namespace rb
