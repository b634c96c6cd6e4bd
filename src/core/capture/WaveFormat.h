#pragma once
// The recording format of the audio recorder: a PCM WAVE format record, as a WAV file's "fmt "
// chunk holds it.
#include <QString>
#include <cstdint>

namespace rb {

struct WaveFormat {
    std::uint16_t formatTag = 1; // PCM
    std::uint16_t channels = 2;
    std::uint32_t samplesPerSec = 44100;
    std::uint32_t avgBytesPerSec = 176400;
    std::uint16_t blockAlign = 4;
    std::uint16_t bitsPerSample = 16;
    std::uint16_t extraSize = 0;

    bool operator==(const WaveFormat&) const = default;
};

// The record for a bit depth, a rate and a channel count: block align is channels × bits ÷ 8
// (rounded), the byte rate the rate × block align.
WaveFormat MakeWaveFormat(int bitsPerSample, int samplesPerSec, int channels);
// The record for the texts the recorder's three lists show ("16", "44100", "Stereo"): two
// channels for "Stereo", else one.
WaveFormat WaveFormatFromLists(const QString& bits, const QString& samplesPerSec, const QString& channels);
// What the recorder can record: 8 or 16 bits, 8000 to 44100 samples a second (the rates of its
// list, and any between), one or two channels. Empty when it can, else why not.
QString UnsupportedRecordingFormat(const WaveFormat& format);

} // namespace rb
