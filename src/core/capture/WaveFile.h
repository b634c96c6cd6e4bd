#pragma once
// WAV files of PCM sound: writing one that stays playable while it grows, and reading a
// file's header back.
//
// The writer puts the whole header down first and brings its two sizes up to date after every
// block of sound it appends, always after the sound itself: at any moment, a program killed or
// a disk that filled up leaves a file whose header describes exactly the sound that reached the
// file, which any player opens.
#include "WaveFormat.h"

#include <QString>

namespace rb {

class WaveWriter {
public:
    // The most sound one WAV file can describe (its sizes are 32-bit, the RIFF size counts the
    // header after its first 8 bytes and a pad byte).
    static constexpr qint64 kMaxDataBytes = 0xFFFFFFFFLL - 36 - 1;

    WaveWriter() = default;
    ~WaveWriter(); // closes the file, which stays as far as it got
    WaveWriter(const WaveWriter&) = delete;
    WaveWriter& operator=(const WaveWriter&) = delete;

    // Creates the file (an existing one of that name is replaced) and writes its header.
    // False, with the system's reason, when it cannot.
    bool open(const QString& path, const WaveFormat& format, QString* error = nullptr);
    // Appends sound; a part of a sample frame waits for the rest. False, with the reason, when
    // not all of it reached the file (a full disk, the largest size a WAV file can have): the
    // frames that did are kept and counted in the header.
    bool append(const char* data, qint64 bytes, QString* error = nullptr);
    // Pads the sound to an even size as RIFF asks, puts the final sizes down and flushes the
    // file to the disk. False, with the reason, when that failed (the file is still playable).
    bool close(QString* error = nullptr);

    bool isOpen() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }
    const WaveFormat& format() const { return m_format; }
    qint64 dataBytes() const { return m_dataBytes; }
    double seconds() const;

private:
    bool writeSizes(QString* error);

    int m_fd = -1;
    QString m_path;
    WaveFormat m_format;
    qint64 m_dataBytes = 0;
    QByteArray m_partial; // the start of a sample frame whose rest has not come yet
};

// What a WAV file's header says; `error` is empty when the file can be played.
struct WaveInfo {
    QString path;
    QString name; // the file's name alone
    WaveFormat format;
    qint64 fileBytes = 0;
    qint64 dataOffset = 0;
    qint64 dataBytes = 0; // the whole sample frames that are in the file, whatever the header claims
    double seconds = 0;   // the length of those
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Reads a WAV file's header: its format, where its sound starts and how much of it there is.
// A header that claims more sound than the file holds (a recording cut short) is taken for
// what is there. A file that is not a PCM WAV file, or holds no sound, gets a plain reason.
WaveInfo ReadWaveInfo(const QString& path);

// The input level of a block of recorded sound, 0 (silence, or 60 dB below full scale and
// quieter) to 120 (full scale), in half decibels of the block's loudest sample.
int MeterLevelOf(const char* data, qint64 bytes, const WaveFormat& format);

// Where a recording into `destination` is written until it stops: beside it, named after it
// and this process, so that it never meets another recording's file. Left by a program that
// was stopped, it is a playable recording of its own.
QString RecordingTemporaryName(const QString& destination);
// Puts a finished recording in the destination's place, replacing the file there at once, synced
// with its folder; a recording that cannot take the place stays where it is.
bool CommitRecording(const QString& temporary, const QString& destination, QString* error = nullptr);

} // namespace rb
