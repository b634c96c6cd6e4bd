/*
 * Writes and reads RIFF WAVE files for recordings. WaveWriter puts a 44-byte header with zero
 * sizes down on open, appends only whole frames, and rewrites the two size fields after every
 * append. close pads odd data, rewrites the sizes and syncs. ReadWaveInfo walks the chunks to find
 * the format and the sound's offset and length, and MeterLevelOf turns a block's peak into a meter
 * value from 0 to 120. A recording is written under RecordingTemporaryName and moved into place by
 * CommitRecording.
 */
#include "WaveFile.h"

#include "files/AtomicFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace rb {

namespace {

QString systemReason(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// Little-endian, as every number in a RIFF header is: putU32 of 36 gives the bytes 36, 0, 0, 0.
void putU16(char* p, std::uint16_t v) {
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}
void putU32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}
std::uint16_t getU16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t getU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

constexpr int kHeaderBytes = 44;

// pwrite writes at a fixed offset without moving the file position, so header and sound writes can
// alternate. Short writes loop on and an interrupted call is retried, while a write of 0 bytes is
// reported as ENOSPC so the loop cannot spin.
bool writeAllAt(int fd, const char* data, qint64 n, qint64 at, int* err) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, data, size_t(n), at);
        if (w < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        if (w == 0) {
            *err = ENOSPC;
            return false;
        }
        data += w;
        n -= w;
        at += w;
    }
    return true;
}

} // namespace

WaveWriter::~WaveWriter() {
    if (m_fd >= 0) (void)close();
}

double WaveWriter::seconds() const {
    // 0 when the format gives no byte rate, rather than dividing by zero.
    return m_format.avgBytesPerSec ? double(m_dataBytes) / m_format.avgBytesPerSec : 0.0;
}

bool WaveWriter::open(const QString& path, const WaveFormat& format, QString* error) {
    if (m_fd >= 0) (void)close();
    m_path = path;
    m_format = format;
    m_dataBytes = 0;
    m_partial.clear();
    // blockAlign is the divisor append rounds to whole frames with, so 0 is refused before any
    // file is made.
    if (format.blockAlign == 0) {
        if (error) *error = QStringLiteral("The recording format is not valid.");
        return false;
    }
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = systemReason(errno);
        return false;
    }
    char h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    // 36 is the RIFF size of a file with no sound yet, the 44 header bytes minus the 8 of "RIFF"
    // and this size field; the data size at offset 40 starts at 0.
    putU32(h + 4, 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putU32(h + 16, 16);
    putU16(h + 20, format.formatTag);
    putU16(h + 22, format.channels);
    putU32(h + 24, format.samplesPerSec);
    putU32(h + 28, format.avgBytesPerSec);
    putU16(h + 32, format.blockAlign);
    putU16(h + 34, format.bitsPerSample);
    std::memcpy(h + 36, "data", 4);
    putU32(h + 40, 0);
    int err = 0;
    // A header that cannot be written leaves no half-made file: the file is closed and removed.
    if (!writeAllAt(fd, h, kHeaderBytes, 0, &err)) {
        ::close(fd);
        ::unlink(QFile::encodeName(path).constData());
        if (error) *error = systemReason(err);
        return false;
    }
    m_fd = fd;
    return true;
}

bool WaveWriter::writeSizes(QString* error) {
    char s[4];
    int err = 0;
    // The RIFF size counts a pad byte for odd data: 1001 bytes of sound give 1038 here and 1001 at
    // offset 40.
    putU32(s, std::uint32_t(36 + m_dataBytes + (m_dataBytes & 1)));
    if (!writeAllAt(m_fd, s, 4, 4, &err)) {
        if (error) *error = systemReason(err);
        return false;
    }
    putU32(s, std::uint32_t(m_dataBytes));
    if (!writeAllAt(m_fd, s, 4, 40, &err)) {
        if (error) *error = systemReason(err);
        return false;
    }
    return true;
}

bool WaveWriter::append(const char* data, qint64 bytes, QString* error) {
    if (m_fd < 0) {
        if (error) *error = QStringLiteral("The WAV file is not open.");
        return false;
    }
    if (bytes <= 0) return true;
    QByteArray joined;
    // Bytes of an unfinished frame left from the last call go first, so a frame is never split
    // across calls.
    if (!m_partial.isEmpty()) {
        joined = m_partial + QByteArray::fromRawData(data, int(bytes));
        data = joined.constData();
        bytes = joined.size();
        m_partial.clear();
    }
    const qint64 align = m_format.blockAlign;
    // With blockAlign 4 and 10 bytes, 8 are written and 2 wait in m_partial; 6 more next time make
    // 8, all written.
    qint64 whole = bytes / align * align;
    m_partial = QByteArray(data + whole, int(bytes - whole));
    bool full = false;
    // Past kMaxDataBytes only the frames that still fit are written. The call then fails with the
    // full message, and the held bytes are dropped.
    if (m_dataBytes + whole > kMaxDataBytes) {
        whole = (kMaxDataBytes - m_dataBytes) / align * align;
        full = true;
    }
    int err = 0;
    const qint64 at = kHeaderBytes + m_dataBytes;
    const bool written = writeAllAt(m_fd, data, whole, at, &err);
    if (!written) {
        // Part of the block may be in the file: only the whole frames of it are counted, and
        // the rest is cut off so that the header and the sound agree.
        const off_t end = ::lseek(m_fd, 0, SEEK_END);
        // The file's end shows how much of the block reached it before the error.
        qint64 got = end > at ? qint64(end) - at : 0;
        got = qMin(got, whole) / align * align;
        [[maybe_unused]] const int cut = ::ftruncate(m_fd, off_t(at + got));
        m_dataBytes += got;
        m_partial.clear();
        QString ignored;
        (void)writeSizes(&ignored);
        if (error) *error = systemReason(err);
        return false;
    }
    m_dataBytes += whole;
    if (!writeSizes(error)) return false;
    if (full) {
        m_partial.clear();
        if (error)
            *error = QStringLiteral("The WAV file has reached the largest size a WAV file can have (4 GB).");
        return false;
    }
    return true;
}

bool WaveWriter::close(QString* error) {
    if (m_fd < 0) return true;
    bool ok = true;
    int err = 0;
    // RIFF chunks take an even length, so odd data gets a zero byte after it. m_dataBytes itself
    // stays odd, and writeSizes counts the pad only in the RIFF size.
    if (m_dataBytes & 1) {
        const char pad = 0;
        ok = writeAllAt(m_fd, &pad, 1, kHeaderBytes + m_dataBytes, &err);
    }
    QString why;
    if (ok && !writeSizes(&why)) ok = false;
    if (ok && ::fsync(m_fd) != 0) {
        ok = false;
        why = systemReason(errno);
    }
    // The first error found is the one reported; err holds a reason only when the pad write
    // failed.
    if (!ok && why.isEmpty()) why = systemReason(err);
    // The descriptor is closed even after a failure, and the -1 afterwards keeps the destructor
    // from closing it twice.
    if (::close(m_fd) != 0 && ok) {
        ok = false;
        why = systemReason(errno);
    }
    m_fd = -1;
    m_partial.clear();
    if (!ok && error) *error = why;
    return ok;
}

WaveInfo ReadWaveInfo(const QString& path) {
    WaveInfo info;
    info.path = path;
    info.name = QFileInfo(path).fileName();
    QFile f(path);
    // Checked before opening, so a folder or a missing path gets its own message.
    if (!QFileInfo(path).isFile()) {
        info.error = QStringLiteral("The file was not found.");
        return info;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        info.error = QStringLiteral("The file cannot be read: %1").arg(f.errorString());
        return info;
    }
    info.fileBytes = f.size();
    if (info.fileBytes == 0) {
        info.error = QStringLiteral("The file is empty.");
        return info;
    }
    const QByteArray head = f.read(12);
    // The first 12 bytes must be "RIFF", a size that is not checked, and "WAVE".
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") {
        info.error = QStringLiteral("The file is not a WAV file.");
        return info;
    }
    bool haveFormat = false;
    qint64 at = 12;
    // Each chunk after the 12-byte head starts with 8 bytes of id and little-endian size; a chunk
    // of odd size is followed by one pad byte.
    while (at + 8 <= info.fileBytes) {
        f.seek(at);
        const QByteArray ch = f.read(8);
        if (ch.size() < 8) break;
        const auto* c = reinterpret_cast<const unsigned char*>(ch.constData());
        const qint64 size = getU32(c + 4);
        const QByteArray id = ch.left(4);
        if (id == "fmt ") {
            if (size < 16) break;
            // At most 40 bytes are read, enough for the extensible form's sub-format at offset 24
            // of the body.
            const QByteArray body = f.read(qMin<qint64>(size, 40));
            if (body.size() < 16) break;
            const auto* b = reinterpret_cast<const unsigned char*>(body.constData());
            WaveFormat& w = info.format;
            w.formatTag = getU16(b);
            w.channels = getU16(b + 2);
            w.samplesPerSec = getU32(b + 4);
            w.avgBytesPerSec = getU32(b + 8);
            w.blockAlign = getU16(b + 12);
            w.bitsPerSample = getU16(b + 14);
            w.extraSize = body.size() >= 18 ? getU16(b + 16) : 0;
            // WAVE_FORMAT_EXTENSIBLE names its sample kind in its sub-format.
            if (w.formatTag == 0xFFFE && body.size() >= 26) w.formatTag = getU16(b + 24);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) break;
            info.dataOffset = at + 8;
            // The size the chunk states is trusted only up to the bytes really in the file.
            const qint64 there = info.fileBytes - info.dataOffset;
            // 0 and 0xFFFFFFFF are what writers that could not go back put down.
            qint64 bytes = (size == 0 || size == 0xFFFFFFFFLL) ? there : qMin(size, there);
            // Rounded down to whole frames: 10 bytes of 4-byte frames give 8.
            if (info.format.blockAlign > 0) bytes = bytes / info.format.blockAlign * info.format.blockAlign;
            info.dataBytes = bytes;
            break;
        }
        // A fmt chunk of 16 bytes moves the walk on by 24, and one of 17 moves it by 26 with its
        // pad byte.
        at += 8 + size + (size & 1);
    }
    const WaveFormat& w = info.format;
    if (!haveFormat) {
        info.error = QStringLiteral("The WAV file has no format description.");
    } else if (w.formatTag != 1 && w.formatTag != 3) {
        // Tag 3 passes here but is accepted below only with 32 bits.
        info.error = QStringLiteral("The WAV file's sound is not PCM (format %1).").arg(w.formatTag);
    } else if (w.channels == 0 || w.samplesPerSec == 0 || w.blockAlign == 0 ||
               (w.bitsPerSample != 8 && w.bitsPerSample != 16 && w.bitsPerSample != 24 &&
                w.bitsPerSample != 32) ||
               (w.formatTag == 3 && w.bitsPerSample != 32) ||
               w.blockAlign != w.channels * w.bitsPerSample / 8) {
        // Reached also when blockAlign differs from channels × bits / 8: two channels of 16 bits
        // need 4.
        info.error = QStringLiteral("The WAV file's format description is damaged.");
    } else if (info.dataOffset == 0 || info.dataBytes == 0) {
        info.error = QStringLiteral("The WAV file holds no sound.");
    }
    // 176400 bytes at 44100 Hz and 4-byte frames make 1 second.
    if (info.ok()) info.seconds = double(info.dataBytes) / (double(w.samplesPerSec) * w.blockAlign);
    return info;
}

int MeterLevelOf(const char* data, qint64 bytes, const WaveFormat& format) {
    double peak = 0; // 0 to 1 of full scale
    // 8-bit samples are unsigned around 128 and 16-bit ones signed little-endian; any other depth
    // leaves the peak at 0 and so gives level 0.
    if (format.bitsPerSample == 8) {
        const auto* p = reinterpret_cast<const unsigned char*>(data);
        int m = 0;
        for (qint64 i = 0; i < bytes; ++i)
            m = qMax(m, std::abs(int(p[i]) - 128));
        peak = m / 128.0;
    } else if (format.bitsPerSample == 16) {
        int m = 0;
        for (qint64 i = 0; i + 1 < bytes; i += 2) {
            const auto v = std::int16_t(std::uint16_t(std::uint8_t(data[i])) |
                                        (std::uint16_t(std::uint8_t(data[i + 1])) << 8));
            m = qMax(m, std::abs(int(v)));
        }
        peak = m / 32768.0;
    }
    if (peak <= 0) return 0;
    const double db = 20.0 * std::log10(peak); // 0 at full scale, below that negative
    // Maps -60 dB to 0 and full scale to 120 in half-dB steps. A peak of 0.5 is about -6.02 dB and
    // gives 2 × 53.98, rounded to 108; anything quieter than -60 dB gives 0.
    return qBound(0, int(std::lround(2.0 * (db + 60.0))), 120);
}

QString RecordingTemporaryName(const QString& destination) {
    const QFileInfo fi(destination);
    // The temporary sits in the destination's folder: "/rec/take.wav" with process 123 becomes
    // "/rec/take.wav.recording-123.wav".
    return fi.absolutePath() + QLatin1Char('/') + fi.fileName() +
           QStringLiteral(".recording-%1.wav").arg(QCoreApplication::applicationPid());
}

bool CommitRecording(const QString& temporary, const QString& destination, QString* error) {
    base::AtomicFile placed;
    // Replace lets the recording take the place of a file already at the destination, and the
    // finished temporary is named as the file to put there.
    placed.Reserve(QFile::encodeName(destination).toStdString(), base::AtomicFile::Existing::Replace,
                   QFile::encodeName(temporary).toStdString());
    const base::FileStatus done = placed.Commit();
    // A folder that could not be synced after the rename still holds the recording in place.
    if (done.Ok() || placed.Committed()) return true;
    // done.code is read as an errno value for the reason text.
    if (error) *error = systemReason(done.code);
    return false;
}

} // namespace rb
