#pragma once
// Inside rb_media only: a clip turned around in time without holding it in memory. Its
// frames are written forward, as they come, into scratch files (every picture at one fixed
// size, the sound as packed samples), then read back from the end, one picture or one block
// of samples at a time, with times that start again from 0. Memory stays at a frame or two
// however long the clip; the disk holds the clip unpacked, which is asked of the folder's
// free space before anything is written.
//
// The scratch files go in the folder they are given: beside the output for a conversion, as
// its temporary output is, else in the system's temporary folder. They are named after the
// process (".reelbatch-reverse-<pid>-<n>.picture", ".sound") and taken off the folder as
// soon as they are open: they go with the spool, or with the process however it ends. Those
// of a process that died between making and taking off a name are removed by the next spool.
#include "media/av/Libav.h"
#include "media/pipeline/FilterGraph.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rb::media::script {

class ReverseSpool {
public:
    ReverseSpool() = default;
    ~ReverseSpool();
    ReverseSpool(const ReverseSpool&) = delete;
    ReverseSpool& operator=(const ReverseSpool&) = delete;

    // Opens the scratch files in `folder` for a picture of this format and sound of this one
    // (packed; either may be null), once `expectedBytes` are known to fit there. False with
    // Error().
    bool Start(const std::string& folder, const VideoFrameFormat* video, const AudioFrameFormat* audio,
               uint64_t expectedBytes);
    // Adds the next frame of the clip. 0, or libav's error number with Error().
    int Write(const AVFrame* frame, bool video);
    // Reading starts (again) at the clip's end.
    void Rewind();

    // The next frame of the clip played backwards: 0, AVERROR_EOF after the clip's first
    // frame, another error with Error() when the scratch file cannot be read.
    int Read(AVFrame* frame, bool video);
    bool Ended(bool video) const;
    // Where the next frame read starts, in the format's time base (once ended, where the
    // reversed clip ends).
    int64_t NextPts(bool video) const;
    double NextSeconds(bool video) const;

    int64_t Frames() const { return m_frames; }
    int64_t Samples() const { return m_samples; }
    const std::string& Error() const { return m_error; }

    // The bytes a picture of this format takes in the scratch file.
    static uint64_t PictureBytes(const VideoFrameFormat& f);
    // The system's temporary folder: TMPDIR, else /tmp.
    static std::string SystemFolder();

private:
    int fail(int code, const std::string& why);
    int writeFailed(); // after a write that failed, with errno

    VideoFrameFormat m_video;
    AudioFrameFormat m_audio;
    bool m_hasVideo = false, m_hasAudio = false;
    int m_fd[2] = {-1, -1}; // picture, sound
    size_t m_pictureBytes = 0;
    int m_sampleBytes = 0;                     // one sample of every channel
    int64_t m_frames = 0, m_samples = 0;       // written
    int64_t m_framesOut = 0, m_samplesOut = 0; // read back
    av::FramePtr m_props;                      // the first picture's colour properties and side data
    std::vector<uint8_t> m_buffer;
    std::string m_folder;
    std::string m_error;
};

} // namespace rb::media::script
