#pragma once
// Inside rb_media only: an effects script opened as a source. Its files are opened and
// decoded, and one filter graph over them (the joins, the effects, the dubbed sound) gives the
// script's picture and sound as decoded frames, with their formats and the result's length.
// The clip under a Reverse is a source of its own (a ScriptSource over that part of the
// plan), spooled on the first read and given to the graph backwards (ReverseSpool).
// The demuxer hands these frames on, so that the converter, the prober and the preview engine
// read a script exactly where they read a file.
#include "ReverseSpool.h"
#include "ScriptPlan.h"
#include "media/av/ChannelLayout.h"
#include "media/av/Libav.h"
#include "media/pipeline/Decoder.h"
#include "media/pipeline/Demuxer.h"
#include "media/pipeline/FilterGraph.h"
#include "media/pipeline/FrameSource.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rb::media::script {

class ScriptSource : public FrameSource {
public:
    ScriptSource();
    ~ScriptSource() override;
    ScriptSource(const ScriptSource&) = delete;
    ScriptSource& operator=(const ScriptSource&) = delete;

    // Reads, plans and opens the script; false with Error() ("line 4: unknown function
    // Levels") when it cannot be.
    bool Open(const std::string& path, const std::atomic<bool>* abort);
    // Before Open: the folder of the working files (ReverseSpool's); empty for the system's
    // temporary folder.
    void SetScratchFolder(std::string folder) { m_scratchFolder = std::move(folder); }
    // Why Open failed, or why Read did.
    const std::string& Error() const override { return m_error; }

    bool HasVideo() const override { return m_videoOut >= 0; }
    bool HasAudio() const override { return m_audioOut >= 0; }
    // The result's frames: size, pixel format, pixel shape, rate and time base; the sound's
    // rate, layout, sample format and time base.
    VideoFrameFormat VideoFormat() const override { return m_video; }
    AudioFrameFormat AudioFormat() const override { return m_audio; }
    // The result's length: its picture's frames at its rate, or its sound's.
    double DurationSeconds() const override { return m_seconds; }

    // The next frame of the result, picture and sound interleaved by time; `*video` tells
    // which. 0, AVERROR_EOF after the last, another error when a file failed part-way.
    int Read(AVFrame* frame, bool* video) override;
    // Starts again so that the next frames are those from `seconds` on.
    int SeekTo(double seconds) override;

private:
    struct Input {
        std::string path;
        Demuxer demuxer;
        Decoder decoder[2]; // picture, sound
        int stream[2] = {-1, -1};
        int graphInput[2] = {-1, -1};
        int64_t end[2] = {AV_NOPTS_VALUE, AV_NOPTS_VALUE}; // where the last frame given ends
        bool ended = false;
    };
    struct Clip;
    struct Reversal;
    // What feeds a graph input: a file's decoder, or a reversed clip; and which kind.
    struct Feed {
        Input* file = nullptr;
        Reversal* reversal = nullptr;
        int kind = 0; // 0 picture, 1 sound
    };
    class Builder;

    // Opens the clip a step makes, as a script of its own, giving only the kinds asked for.
    bool openClip(const StepPtr& clip, bool video, bool audio, const std::atomic<bool>* abort);
    bool build();
    int feed(Input& in);
    int feed(Reversal& r);
    int fill(Reversal& r);
    int pull(int output, AVFrame* frame);

    std::string m_path;
    std::string m_scratchFolder;
    const std::atomic<bool>* m_abort = nullptr;
    ScriptPlan m_plan;
    StepPtr m_root;
    bool m_want[2] = {true, true};
    std::unique_ptr<Clip> m_result;
    std::vector<std::unique_ptr<Input>> m_inputs;
    // Kept across a seek's rebuilding, so that a clip is read backwards from its scratch
    // files again rather than spooled anew.
    std::map<const Step*, std::unique_ptr<Reversal>> m_reversals;
    // Normalize's peaks, each found once by reading its clip's sound through.
    std::map<const Step*, double> m_peaks;
    std::vector<Feed> m_graphInputs;
    std::unique_ptr<FilterGraph> m_graph;
    int m_videoOut = -1, m_audioOut = -1;
    bool m_outEnded[2] = {false, false};
    double m_outTime[2] = {0, 0};
    VideoFrameFormat m_video;
    AudioFrameFormat m_audio;
    double m_seconds = 0;
    double m_skipBefore = 0;
    av::PacketPtr m_packet;
    av::FramePtr m_decoded;
    std::string m_error;
};

} // namespace rb::media::script
