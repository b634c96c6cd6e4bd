/*
 * Synthesises the chime as little-endian 16-bit samples, wraps them in a RIFF/WAVE header and
 * writes the file only where none exists.
 */
#include "EndSound.h"

#include "core/files/FileHelpers.h"
#include "core/text/TextHelpers.h"

#include <QtEndian>
#include <cmath>

namespace rb {

namespace {
void put32(QByteArray& b, quint32 v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
void put16(QByteArray& b, quint16 v) {
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
} // namespace

QByteArray MakeNotifyWav() {
    const int rate = 22050;
    const double seconds = 0.6;
    // At 22050 samples a second, 0.6 s gives 13230 samples, so 26460 bytes of PCM.
    const int n = static_cast<int>(rate * seconds);
    QByteArray pcm;
    pcm.reserve(n * 2);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        // Two notes a fifth apart, each fading out.
        const double f = t < 0.2 ? 880.0 : 1318.5;
        const double local = t < 0.2 ? t : t - 0.2;
        // The second factor ramps each note up over its first 2.5 ms (1/400 s) so it starts
        // without a click; the first factor makes it decay.
        const double env = std::exp(-local * 9.0) * std::min(1.0, local * 400.0);
        const double s = 0.45 * env * std::sin(2 * M_PI * f * t);
        put16(pcm, static_cast<quint16>(static_cast<qint16>(std::lround(s * 32767))));
    }
    QByteArray wav("RIFF");
    // The RIFF size counts everything after this field: the 36 header bytes written below plus the
    // samples.
    put32(wav, 36 + static_cast<quint32>(pcm.size()));
    wav.append("WAVEfmt ");
    put32(wav, 16);
    put16(wav, 1);
    put16(wav, 1);
    put32(wav, rate);
    put32(wav, rate * 2);
    put16(wav, 2);
    put16(wav, 16);
    wav.append("data");
    put32(wav, static_cast<quint32>(pcm.size()));
    wav.append(pcm);
    return wav;
}

bool EnsureNotifyWav(const QString& path) {
    if (FileExists(path)) return true;
    MakeFolder(GetParentFolder(path));
    return WriteFileAtomic(path, MakeNotifyWav());
}

} // namespace rb
