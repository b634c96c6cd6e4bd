#pragma once
// Inside rb_media only: reading a media file packet by packet. The abort flag given to Open
// reaches every read, one that waits on a pipe or a hung drive included (the file is read
// through libav's interrupt callback and a reader that never blocks for long).
//
// An effects script (.avs) opens here like a file: its result's picture and sound are
// streams of decoded frames, each handed on in a packet that the decoder unwraps, so that
// everything that reads a file reads a script the same way.
#include "media/av/Libav.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rb::media {

class FrameSource;

class Demuxer {
public:
    Demuxer();
    ~Demuxer();
    Demuxer(Demuxer&&) noexcept;
    Demuxer& operator=(Demuxer&&) noexcept;

    // Opens the file and reads its stream information; libav's error number, 0 when open.
    // A script that cannot be opened gives AVERROR_INVALIDDATA and says why in ScriptError(),
    // as does a script whose reading fails part-way.
    int Open(const std::string& path, const std::atomic<bool>* abort);
    // Opens regular files read one after the other as one file (the parts of one recording).
    int OpenParts(const std::vector<std::string>& paths, const std::atomic<bool>* abort);
    // Before Open: where a script keeps its working files (a reversed clip), the output's
    // folder for a conversion; the system's temporary folder when not set.
    void SetScratchFolder(std::string folder) { m_scratchFolder = std::move(folder); }
    // Opens a source of decoded frames that is open already (the items of a join): its picture
    // and sound become the streams, of frames wrapped in packets. libav's error number.
    int OpenFrames(std::unique_ptr<FrameSource> source);
    bool IsFrameSource() const { return m_frames != nullptr; }
    // Why a script or another frame source could not be opened or read; empty for a file.
    const std::string& SourceError() const { return m_frameError; }
    // Opens a device through libavdevice: `format` is its input ("v4l2", "lavfi", "pulse"),
    // `url` what that input reads, `options` what it is opened with (a camera's
    // "video_size"). The abort flag ends a read that waits for the device. libav's error
    // number, 0 when open.
    int OpenDevice(const std::string& format, const std::string& url,
                   const std::vector<std::pair<std::string, std::string>>& options,
                   const std::atomic<bool>* abort);
    bool IsOpen() const { return m_in != nullptr; }

    AVFormatContext* Context() const { return m_in.get(); }
    unsigned StreamCount() const { return m_in ? m_in->nb_streams : 0; }
    AVStream* Stream(int index) const { return m_in->streams[index]; }
    // The stream that stands for the file's picture or sound (av::MainStream), or -1.
    int MainStream(AVMediaType type) const;

    // The time of the file's first packet, and the duration its header states (0 when it
    // states none), in seconds.
    double StartSeconds() const { return m_start; }
    double DurationSeconds() const;
    // The duration was guessed from the bitrate, not stated.
    bool DurationGuessed() const;

    // The next packet: 0, AVERROR_EOF at the end, another error when reading failed or was
    // aborted. The packet's timestamps are in its stream's time base.
    int Read(AVPacket* packet);
    // After a failed Read: true when the file itself failed (the system's error), false at
    // its end or at damaged data, which readers take as the end, as players do.
    bool ReadFailed(int err) const;
    // How far into the file reading has come, in seconds from its start, by the packets' own
    // times.
    double Reached() const { return m_reached; }

    // Moves reading to the key frame at or before `seconds` from the start of the file (the
    // start itself when there is none); the decoders of its streams are to be flushed.
    int SeekBefore(double seconds);

private:
    int openScript(const std::string& path, const std::atomic<bool>* abort);
    int readFrames(AVPacket* packet);

    std::unique_ptr<FrameSource> m_frames;
    std::string m_scratchFolder;
    std::string m_frameError;
    int m_framesFailed = 0;
    av::InputPtr m_in;
    const std::atomic<bool>* m_abort = nullptr;
    double m_start = 0;
    double m_reached = 0;
};

} // namespace rb::media
