#pragma once
// Inside rb_media only: a libavfilter graph as a small object. Its ends are added first (frames
// of a given format go in under a label, frames come out under another), then a description
// is built into it (see FilterDescription.h); frames are pushed in and pulled out, and
// pushing nullptr ends an input at the end of its last frame, after which pulling gives what
// the filters still held.
//
// Filters are made one by one from their names and named arguments, never parsed from text,
// so no argument needs escaping and an error names the filter and argument at fault.
#include "FilterDescription.h"
#include "media/av/ChannelLayout.h"
#include "media/av/Libav.h"

#include <string>
#include <vector>

namespace rb::media {

struct VideoFrameFormat {
    int width = 0, height = 0;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    AVRational sampleAspect{0, 1}; // 0/1 when not known
    AVRational timeBase{1, 25};
    AVRational frameRate{0, 1}; // 0/1 when not known
};

struct AudioFrameFormat {
    int sampleRate = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    av::ChannelLayout layout;
    AVRational timeBase{1, 1};
};

class FilterGraph {
public:
    // `threads`: for the filters that work in slices; 0 uses every core.
    explicit FilterGraph(int threads = 0) : m_threads(threads) {}
    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;
    FilterGraph(FilterGraph&&) = default;
    FilterGraph& operator=(FilterGraph&&) = default;

    // The ends, before Build. Inputs and outputs are numbered in the order they are added.
    void AddVideoInput(std::string label, const VideoFrameFormat& format);
    void AddAudioInput(std::string label, const AudioFrameFormat& format);
    void AddOutput(std::string label, bool video);

    // Makes the filters of the description, links them to the ends and configures the graph.
    // False, with Error() and ErrorCode() set, when the description cannot be built: an
    // unknown filter or argument, a value a filter refuses, a label without its other end.
    bool Build(const FilterDescription& description);
    const std::string& Error() const { return m_error; }
    int ErrorCode() const { return m_errorCode; }
    bool Built() const { return m_built; }

    // Hands a frame to an input (the graph takes its data; the frame is left blank); nullptr
    // ends the input where its last frame ends (its time plus its duration, or its samples),
    // so that filters that count frames by time (fps) keep that frame too: libav alone ends
    // an input at its last frame's start, and the fps filter then drops that frame. libav's
    // error number, 0 when taken.
    int Push(size_t input, AVFrame* frame);
    // Ends an input at a time of its time base, the end of its last frame.
    int Close(size_t input, int64_t endPts);
    // The next frame of an output: 0, AVERROR(EAGAIN) while the filters wait for more input,
    // AVERROR_EOF once every input feeding it has ended and all is out.
    int Pull(size_t output, AVFrame* frame);
    // How often the filters asked an input for a frame it did not have: the input to feed
    // next is the one asked most.
    unsigned FailedRequests(size_t input) const;

    // What an output gives, once built.
    AVRational OutputTimeBase(size_t output) const;
    int OutputWidth(size_t output) const;
    int OutputHeight(size_t output) const;
    int OutputFormat(size_t output) const; // AVPixelFormat or AVSampleFormat
    AVRational OutputSampleAspect(size_t output) const;
    AVRational OutputFrameRate(size_t output) const;
    int OutputSampleRate(size_t output) const;
    av::ChannelLayout OutputLayout(size_t output) const;
    // Audio outputs give frames of exactly this many samples (the last one shorter), as
    // encoders with a fixed frame size need.
    void SetOutputFrameSize(size_t output, int samples);

private:
    struct End {
        std::string label;
        bool video = false;
        FilterStep source; // inputs: the buffer source with the frame format
        AVFilterContext* ctx = nullptr;
        bool linked = false;
        AVRational timeBase{1, 1};    // inputs: of the frames pushed in
        AVRational frameRate{0, 1};   // video inputs, when known: a frame's length when it has none
        int64_t end = AV_NOPTS_VALUE; // inputs: where the frames pushed so far end
    };
    bool fail(int code, std::string text);
    AVFilterContext* make(const FilterStep& step, const std::string& instance);
    // Links the pad of `from` to the pad of `to`; `what` names the link for an error.
    bool link(AVFilterContext* from, unsigned fromPad, AVFilterContext* to, unsigned toPad,
              const std::string& what);

    int m_threads = 0;
    av::GraphPtr m_graph;
    std::vector<End> m_inputs, m_outputs;
    std::string m_error;
    int m_errorCode = 0;
    bool m_built = false;
};

} // namespace rb::media
