#pragma once
// Inside rb_media only: one capture's AVI. Pictures come in as the device gave them, each with
// the time it arrived, and sound from a SoundInput; both are timed from the capture's start,
// the picture by its arrival and the sound by its samples, so they stay in step. The file is
// written under CameraSession::TemporaryName (a base::AtomicFile) and moved onto the destination
// by Finish.
#include "CameraSettings.h"
#include "SoundInput.h"
#include "files/AtomicFile.h"
#include "media/pipeline/Encoder.h"
#include "media/pipeline/FilterGraph.h"
#include "media/pipeline/Muxer.h"

#include <chrono>
#include <memory>
#include <string>

namespace rb::media {

class CaptureWriter {
public:
    using Clock = std::chrono::steady_clock;

    // Opens the file, the encoders and the sound input and writes the header. False with a
    // code (CaptureErrorCode) and a reason; nothing is left behind then. `soundError` tells
    // of a sound input that could not be opened: the capture then goes on without sound.
    bool Start(const std::string& destination, const CameraSettings& settings,
               const VideoFrameFormat& picture, bool testPattern, const std::atomic<bool>* abort, int* code,
               std::string* error, std::string* soundError);
    // A picture of the device; false once writing failed (Failure tells why).
    bool AddPicture(AVFrame* frame, Clock::time_point arrived);
    // Writes the sound that arrived; false once writing failed.
    bool PumpSound();
    // Ends the file and moves it onto the destination. The part written before a failure is
    // kept. Returns whether the destination holds the capture.
    bool Finish(std::string* error);

    bool Failed() const { return m_failCode != 0; }
    int FailureCode() const { return m_failCode; }
    const std::string& Failure() const { return m_failure; }
    double Seconds() const;
    int64_t Frames() const { return m_frames; }
    const std::string& Destination() const { return m_destination; }

private:
    bool write(AVPacket* packet, AVStream* stream, const Encoder& encoder);
    bool fail(int err, const std::string& doing);
    bool encode(Encoder& encoder, AVStream* stream, const AVFrame* frame);

    std::string m_destination;
    base::AtomicFile m_file; // declared before m_mux: the file is closed before it is removed
    const std::atomic<bool>* m_abort = nullptr;
    Muxer m_mux;
    Encoder m_video, m_audio;
    FilterGraph m_pictureGraph{1}, m_soundGraph{1};
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    std::unique_ptr<SoundInput> m_sound;
    bool m_soundGraphBuilt = false;
    AVRational m_rate{30, 1};
    Clock::time_point m_start;
    Clock::time_point m_lastFlush;
    int64_t m_lastPts = -1;
    int64_t m_nextSample = -1;
    int64_t m_soundInPts = 0;
    int64_t m_frames = 0;
    bool m_headerWritten = false;
    int m_failCode = 0;
    std::string m_failure;
    av::PacketPtr m_packet = av::MakePacket();
    av::FramePtr m_out = av::MakeFrame();
};

} // namespace rb::media
