// The filter graph on its own: descriptions built in code give the frames they describe, and a
// description that cannot be built says why instead of crashing.
#include "media/pipeline/FilterGraph.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/samplefmt.h>
}

using namespace rb;
using namespace rb::media;

namespace {

VideoFrameFormat videoFormat(int width, int height) {
    VideoFrameFormat f;
    f.width = width;
    f.height = height;
    f.pixelFormat = AV_PIX_FMT_YUV420P;
    f.sampleAspect = {1, 1};
    f.timeBase = {1, 25};
    return f;
}

AudioFrameFormat audioFormat() {
    AudioFrameFormat f;
    f.sampleRate = 48000;
    f.sampleFormat = AV_SAMPLE_FMT_FLTP;
    f.layout = av::ChannelLayout::Default(2);
    f.timeBase = {1, 48000};
    return f;
}

av::FramePtr blackFrame(const VideoFrameFormat& f, int64_t pts) {
    av::FramePtr frame = av::MakeFrame();
    frame->format = f.pixelFormat;
    frame->width = f.width;
    frame->height = f.height;
    frame->pts = pts;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    const ptrdiff_t linesizes[4] = {frame->linesize[0], frame->linesize[1], frame->linesize[2],
                                    frame->linesize[3]};
    av_image_fill_black(frame->data, linesizes, f.pixelFormat, AVCOL_RANGE_MPEG, f.width, f.height);
    return frame;
}

av::FramePtr silence(const AudioFrameFormat& f, int samples, int64_t pts) {
    av::FramePtr frame = av::MakeFrame();
    frame->format = f.sampleFormat;
    frame->sample_rate = f.sampleRate;
    av_channel_layout_copy(&frame->ch_layout, &f.layout.get());
    frame->nb_samples = samples;
    frame->pts = pts;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    av_samples_set_silence(frame->extended_data, 0, samples, f.layout.Channels(), f.sampleFormat);
    return frame;
}

// Pulls every frame an output gives now.
std::vector<av::FramePtr> pullAll(FilterGraph& g, size_t output) {
    std::vector<av::FramePtr> frames;
    for (;;) {
        av::FramePtr f = av::MakeFrame();
        if (g.Pull(output, f.get()) < 0) return frames;
        frames.push_back(std::move(f));
    }
}

// A 320x240 picture scaled to 160x90 and padded to 160x120 with y=15 leaves (120-90)/2 = 15 rows
// of bar above and below. "format" is the last step, so the output is RGB24.
TEST(FilterGraph, APictureChainGivesTheSizeAndFormatItDescribes) {
    FilterGraph g;
    const VideoFrameFormat in = videoFormat(320, 240);
    g.AddVideoInput("in", in);
    g.AddOutput("out", true);
    // Scaled to 160x90 and set in a 160x120 frame with bars, as the converter's letterbox.
    FilterChain chain;
    chain.Add(FilterStep("scale").Arg("w", 160).Arg("h", 90))
        .Add(FilterStep("pad").Arg("width", 160).Arg("height", 120).Arg("y", 15).Arg("color", "black"))
        .Add(FilterStep("format").Arg("pix_fmts", "rgb24"));
    // The output's size and format are read right after Build, before any frame has gone in.
    ASSERT_TRUE(g.Build(chain)) << g.Error();
    EXPECT_EQ(g.OutputWidth(0), 160);
    EXPECT_EQ(g.OutputHeight(0), 120);
    EXPECT_EQ(g.OutputFormat(0), AV_PIX_FMT_RGB24);
    for (int64_t pts : {0, 1, 2}) {
        av::FramePtr f = blackFrame(in, pts);
        ASSERT_EQ(g.Push(0, f.get()), 0);
    }
    // A null frame ends the input and flushes the graph. Without it, frames the filters still hold
    // would not come out and the graph would not reach its end.
    ASSERT_EQ(g.Push(0, nullptr), 0);
    const auto frames = pullAll(g, 0);
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i]->width, 160);
        EXPECT_EQ(frames[i]->height, 120);
        EXPECT_EQ(frames[i]->format, AV_PIX_FMT_RGB24);
        EXPECT_EQ(frames[i]->pts, int64_t(i));
    }
    av::FramePtr after = av::MakeFrame();
    // Once the flushed frames are all pulled, Pull answers AVERROR_EOF and not a "try again".
    EXPECT_EQ(g.Pull(0, after.get()), AVERROR_EOF);
}

// Ending an input keeps its last frame: the fps filter counts it by where it ends, which comes
// from the frame's duration or, without one, from the input's frame rate.
TEST(FilterGraph, EndingAnInputKeepsItsLastFrameThroughFps) {
    const struct {
        bool frameDurations;
        bool inputRate; // the input states 25 fps
        const char* fps;
        size_t expected;
    } cases[] = {
        {true, false, "25", 25},
        {false, true, "25", 25},
        {true, false, "30", 30}, // a second of 25 frames is 30 at 30 fps
        {true, true, "10", 10},
    };
    // Each case counts the frames that fps gives for one second of input: 25 frames of 512 ticks
    // in a 1/12800 time base. At "30" the same second becomes 30 frames, and at "10" it becomes
    // 10.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fps) + (c.frameDurations ? " durations" : "") +
                     (c.inputRate ? " rate" : ""));
        FilterGraph g;
        VideoFrameFormat in = videoFormat(64, 48);
        in.timeBase = {1, 12800}; // 512 ticks a frame, as MP4 sources at 25 fps
        if (c.inputRate) in.frameRate = {25, 1};
        g.AddVideoInput("in", in);
        g.AddOutput("out", true);
        FilterChain chain;
        chain.Add(FilterStep("fps").Arg("fps", c.fps));
        ASSERT_TRUE(g.Build(chain)) << g.Error();
        size_t out = 0;
        for (int64_t i = 0; i < 25; ++i) {
            av::FramePtr f = blackFrame(in, i * 512);
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
            // The frame's duration is kept in `duration` from this libavutil version on, and in
            // pkt_duration before it. A 0 leaves the duration unknown, so the last frame's end
            // must come from the input's frame rate.
            f->duration = c.frameDurations ? 512 : 0;
#else
            f->pkt_duration = c.frameDurations ? 512 : 0;
#endif
            ASSERT_EQ(g.Push(0, f.get()), 0);
            // Frames are pulled after every push too. The fps filter may hold some back, so the
            // count adds up whatever each step gives.
            out += pullAll(g, 0).size();
        }
        ASSERT_EQ(g.Push(0, nullptr), 0);
        out += pullAll(g, 0).size();
        EXPECT_EQ(out, c.expected);
    }
}

// The input is ten 4800-sample frames at 48 kHz, which is one second. The graph resamples it to
// 44100 Hz, 16-bit, mono.
TEST(FilterGraph, ASoundChainGivesTheRateFormatAndChannels) {
    FilterGraph g;
    const AudioFrameFormat in = audioFormat();
    g.AddAudioInput("in", in);
    g.AddOutput("out", false);
    FilterChain chain;
    chain.Add(FilterStep("aresample").Arg("sample_rate", 44100))
        .Add(FilterStep("aformat").Arg("sample_fmts", "s16").Arg("channel_layouts", "mono"));
    ASSERT_TRUE(g.Build(chain)) << g.Error();
    EXPECT_EQ(g.OutputSampleRate(0), 44100);
    EXPECT_EQ(g.OutputFormat(0), AV_SAMPLE_FMT_S16);
    EXPECT_EQ(g.OutputLayout(0).Channels(), 1);
    // After this, every frame but the last holds exactly 1152 samples. For 44100 samples that is
    // 38 full frames (43776 samples) and a last frame of 324.
    g.SetOutputFrameSize(0, 1152); // as an encoder of fixed-size frames asks
    for (int i = 0; i < 10; ++i) {
        av::FramePtr f = silence(in, 4800, i * 4800);
        ASSERT_EQ(g.Push(0, f.get()), 0);
    }
    ASSERT_EQ(g.Push(0, nullptr), 0);
    const auto frames = pullAll(g, 0);
    ASSERT_FALSE(frames.empty());
    int total = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i + 1 < frames.size()) {
            EXPECT_EQ(frames[i]->nb_samples, 1152);
        }
        total += frames[i]->nb_samples;
    }
    EXPECT_NEAR(total, 44100, 64); // one second
}

// "camera" is split into a and b. a is scaled to 80x60 and ends at "small", output 0. b is cropped
// and goes on through "cropped" to "square", output 1. Output indices follow the order of
// AddOutput.
TEST(FilterGraph, LabelledChainsJoinAndArgumentsNeedNoEscaping) {
    FilterGraph g;
    const VideoFrameFormat in = videoFormat(320, 240);
    g.AddVideoInput("camera", in);
    g.AddOutput("small", true);
    g.AddOutput("square", true);
    FilterDescription d;
    FilterChain split;
    split.inputs = {"camera"};
    split.Add(FilterStep("split").Arg("outputs", 2));
    split.outputs = {"a", "b"};
    FilterChain small;
    small.inputs = {"a"};
    small.Add(FilterStep("scale").Arg("w", 80).Arg("h", 60));
    small.outputs = {"small"};
    // Commas and colons in a value, which a filter text would have to escape.
    FilterChain square;
    square.inputs = {"b"};
    square.Add(FilterStep("crop").Arg("w", "min(iw,ih)").Arg("h", "min(iw,ih)"));
    square.outputs = {"cropped"};
    FilterChain through; // no filters: the label goes on as it is
    through.inputs = {"cropped"};
    through.outputs = {"square"};
    d.chains = {split, small, square, through};
    ASSERT_TRUE(g.Build(d)) << g.Error() << "\n" << d.Text();
    EXPECT_EQ(g.OutputWidth(0), 80);
    EXPECT_EQ(g.OutputHeight(0), 60);
    // crop takes min(iw,ih) = min(320,240) = 240 for both sides.
    EXPECT_EQ(g.OutputWidth(1), 240);
    EXPECT_EQ(g.OutputHeight(1), 240);
    av::FramePtr f = blackFrame(in, 0);
    ASSERT_EQ(g.Push(0, f.get()), 0);
    ASSERT_EQ(g.Push(0, nullptr), 0);
    EXPECT_EQ(pullAll(g, 0).size(), 1u);
    EXPECT_EQ(pullAll(g, 1).size(), 1u);
    // Text joins chains with ';' and arguments with ':', as key=value. Values appear as given, so
    // the comma inside min(iw,ih) stands unescaped. The empty chain is written as its two labels
    // alone.
    EXPECT_EQ(d.Text(), "[camera]split=outputs=2[a][b];[a]scale=w=80:h=60[small];"
                        "[b]crop=w=min(iw,ih):h=min(iw,ih)[cropped];[cropped][square]");
}

TEST(FilterGraph, ADescriptionThatCannotBeBuiltSaysWhy) {
    // Wraps the steps in one chain without labels.
    auto chainOf = [](std::vector<FilterStep> steps) {
        FilterChain c;
        c.Add(std::move(steps));
        return FilterDescription(c);
    };
    // hflip has a single input, so the second label has nowhere to go.
    FilterChain twoInputs;
    twoInputs.inputs = {"in", "other"};
    twoInputs.Add(FilterStep("hflip"));
    FilterChain fromNowhere;
    fromNowhere.inputs = {"nowhere"};
    fromNowhere.Add(FilterStep("hflip"));
    // The chain ends in two labels, and only "out" is taken by the graph's output.
    FilterChain extraOutput;
    extraOutput.Add(FilterStep("split"));
    extraOutput.outputs = {"out", "spare"};
    const struct {
        const char* what;
        FilterDescription description;
        bool audioInput;
        const char* error; // part of the reason
    } cases[] = {
        {"unknown filter", chainOf({FilterStep("scalez")}), false, "There is no filter \"scalez\""},
        {"unknown argument", chainOf({FilterStep("scale").Arg("w", 10).Arg("q", 3)}), false, ""},
        {"unknown argument of a filter without extras", chainOf({FilterStep("hflip").Arg("angle", 3)}), false,
         "has no argument \"angle\""},
        {"bad value", chainOf({FilterStep("transpose").Arg("dir", "sideways")}), false,
         "The filter \"transpose\" does not take \"dir=sideways\""},
        {"value refused when the filters are joined", chainOf({FilterStep("pad").Arg("width", "wide")}),
         false, "cannot work together"},
        {"label without a source", FilterDescription(fromNowhere), false,
         "Nothing gives the label \"nowhere\""},
        {"pad that is not there", FilterDescription(twoInputs), false, "has no input 2"},
        {"output nobody takes", FilterDescription(extraOutput), false, "Nothing takes the label \"spare\""},
        {"picture filter on sound", chainOf({FilterStep("hflip")}), true, "cannot be joined"},
        {"nothing at all", FilterDescription(), false, "Nothing gives the label \"out\""},
    };
    // An empty expected reason (the "unknown argument" case) is found at position 0 of any text.
    // That case checks only that the build fails with some error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FilterGraph g;
        if (c.audioInput)
            g.AddAudioInput("in", audioFormat());
        else
            g.AddVideoInput("in", videoFormat(320, 240));
        // The output is of the same kind as the input, so only the description can make the build
        // fail.
        g.AddOutput("out", !c.audioInput);
        EXPECT_FALSE(g.Build(c.description));
        EXPECT_FALSE(g.Built());
        EXPECT_LT(g.ErrorCode(), 0);
        EXPECT_FALSE(g.Error().empty());
        EXPECT_NE(g.Error().find(c.error), std::string::npos) << g.Error();
        // A graph that was not built takes and gives nothing, and does not crash.
        av::FramePtr f = av::MakeFrame();
        EXPECT_LT(g.Push(0, nullptr), 0);
        EXPECT_LT(g.Pull(0, f.get()), 0);
    }
}

} // namespace
