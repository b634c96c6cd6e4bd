/*
 * Builds a libavfilter graph from a FilterDescription plus labelled inputs and outputs, then moves
 * frames through it. Inputs (buffer or abuffer sources) and outputs (buffersinks) are registered
 * first. Build makes each filter by name with its arguments and links the filters of each chain.
 * It then joins every label from the one pad that gives it to the one pad that takes it, and
 * configures the graph. Any failure stores a code and message through fail and leaves the graph
 * unbuilt, so Push, Pull and Close return EINVAL and FailedRequests 0 until a Build succeeds. Push
 * records each input's furthest frame end, so that a null frame closes the input at that time.
 */
#include "FilterGraph.h"

#include "media/av/Timestamps.h"

#include <algorithm>
#include <map>

namespace rb::media {

namespace {

// Used only in messages: the arguments joined as name=value with colons.
std::string argsText(const FilterStep& step) {
    std::string text;
    for (const auto& [name, value] : step.args)
        text += (text.empty() ? "" : ":") + name + "=" + value;
    return text;
}

} // namespace

void FilterGraph::AddVideoInput(std::string label, const VideoFrameFormat& f) {
    FilterStep source("buffer");
    source.Arg("width", f.width)
        .Arg("height", f.height)
        .Arg("pix_fmt", av_get_pix_fmt_name(f.pixelFormat) ? av_get_pix_fmt_name(f.pixelFormat) : "none")
        .Arg("time_base", av::RatioText(f.timeBase))
        .Arg("pixel_aspect", av::RatioText(av::Valid(f.sampleAspect) ? f.sampleAspect : AVRational{0, 1}));
    // The frame rate is optional; without it, Push cannot give a length to a picture that has no
    // duration.
    if (av::Valid(f.frameRate)) source.Arg("frame_rate", av::RatioText(f.frameRate));
    m_inputs.push_back({std::move(label), true, std::move(source)});
    // Push uses the time base and frame rate kept here to work out each frame's end.
    m_inputs.back().timeBase = f.timeBase;
    if (av::Valid(f.frameRate)) m_inputs.back().frameRate = f.frameRate;
}

void FilterGraph::AddAudioInput(std::string label, const AudioFrameFormat& f) {
    FilterStep source("abuffer");
    const char* format = av_get_sample_fmt_name(f.sampleFormat);
    source.Arg("time_base", av::RatioText(f.timeBase))
        .Arg("sample_rate", f.sampleRate)
        .Arg("sample_fmt", format ? format : "none")
        .Arg("channel_layout", f.layout.Describe());
    m_inputs.push_back({std::move(label), false, std::move(source)});
    m_inputs.back().timeBase = f.timeBase;
}

void FilterGraph::AddOutput(std::string label, bool video) {
    // Sinks take no arguments; their formats are settled when the graph is configured.
    m_outputs.push_back({std::move(label), video, FilterStep(video ? "buffersink" : "abuffersink")});
}

bool FilterGraph::fail(int code, std::string text) {
    // A non-negative code becomes EINVAL, so a failure always reports a negative number.
    m_errorCode = code < 0 ? code : AVERROR(EINVAL);
    m_error = std::move(text);
    m_built = false;
    return false;
}

AVFilterContext* FilterGraph::make(const FilterStep& step, const std::string& instance) {
    const AVFilter* filter = avfilter_get_by_name(step.filter.c_str());
    if (!filter) {
        fail(AVERROR_FILTER_NOT_FOUND, "There is no filter \"" + step.filter + "\".");
        return nullptr;
    }
    AVFilterContext* ctx = avfilter_graph_alloc_filter(m_graph.get(), filter, instance.c_str());
    if (!ctx) {
        fail(AVERROR(ENOMEM), "Out of memory.");
        return nullptr;
    }
    AVDictionary* raw = nullptr;
    for (const auto& [name, value] : step.args)
        if (av_dict_set(&raw, name.c_str(), value.c_str(), 0) < 0) {
            av_dict_free(&raw);
            fail(AVERROR(ENOMEM), "Out of memory.");
            return nullptr;
        }
    std::unique_ptr<AVDictionary, av::DictDeleter> options(raw);
    // avfilter_init_dict removes the options it takes and can replace the dictionary, so the
    // holder is re-pointed after the call.
    const int r = avfilter_init_dict(ctx, &raw);
    options.release();
    options.reset(raw); // the dictionary now holds the arguments no option took
    if (r < 0) {
        fail(r, "The filter \"" + step.filter + "\" does not take \"" + argsText(step) +
                    "\": " + av::ErrorText(r));
        return nullptr;
    }
    // Any entry left is an argument the filter does not know; the empty key with
    // AV_DICT_IGNORE_SUFFIX matches the first entry whatever its name.
    if (const AVDictionaryEntry* left = av_dict_get(options.get(), "", nullptr, AV_DICT_IGNORE_SUFFIX)) {
        fail(AVERROR_OPTION_NOT_FOUND,
             "The filter \"" + step.filter + "\" has no argument \"" + std::string(left->key) + "\".");
        return nullptr;
    }
    return ctx;
}

bool FilterGraph::link(AVFilterContext* from, unsigned fromPad, AVFilterContext* to, unsigned toPad,
                       const std::string& what) {
    // The pads are checked first, so a bad index gives a message naming the pad, counted from 1,
    // instead of libav's error.
    if (fromPad >= from->nb_outputs)
        return fail(AVERROR(EINVAL), "The filter \"" + std::string(from->filter->name) + "\" has no output " +
                                         std::to_string(fromPad + 1) + " for " + what + ".");
    if (toPad >= to->nb_inputs)
        return fail(AVERROR(EINVAL), "The filter \"" + std::string(to->filter->name) + "\" has no input " +
                                         std::to_string(toPad + 1) + " for " + what + ".");
    const int r = avfilter_link(from, fromPad, to, toPad);
    if (r < 0)
        return fail(r, "The filters \"" + std::string(from->filter->name) + "\" and \"" + to->filter->name +
                           "\" cannot be joined (" + what + "): " + av::ErrorText(r));
    return true;
}

bool FilterGraph::Build(const FilterDescription& d) {
    m_built = false;
    m_error.clear();
    m_errorCode = 0;
    // Each Build starts from a new graph; the input and output filters are made again below.
    m_graph.reset(avfilter_graph_alloc());
    if (!m_graph) return fail(AVERROR(ENOMEM), "Out of memory.");
    // Before any filter is made: slice threads are set up as the filters are allocated.
    m_graph->nb_threads = m_threads;

    struct Pad {
        AVFilterContext* ctx = nullptr;
        unsigned pad = 0;
    };
    std::map<std::string, Pad> given;         // label -> the pad that gives its frames
    std::map<std::string, std::string> alias; // a chain without filters: its output is its input
    // Every pad that reads a label, linked only after all chains are seen, so a chain may read a
    // label that a later chain gives.
    std::vector<std::pair<std::string, Pad>> taken;

    for (size_t i = 0; i < m_inputs.size(); ++i) {
        End& e = m_inputs[i];
        // Each input's recorded end is reset, so Push after a rebuild starts over.
        e.end = AV_NOPTS_VALUE;
        if (!(e.ctx = make(e.source, "in" + std::to_string(i)))) return false;
        // Input labels must differ from one another.
        if (!given.emplace(e.label, Pad{e.ctx, 0}).second)
            return fail(AVERROR(EINVAL), "The label \"" + e.label + "\" is given twice.");
    }
    for (size_t i = 0; i < m_outputs.size(); ++i) {
        End& e = m_outputs[i];
        if (!(e.ctx = make(e.source, "out" + std::to_string(i)))) return false;
        // Output labels are takers: some chain or input must give each of them.
        taken.emplace_back(e.label, Pad{e.ctx, 0});
    }
    for (size_t c = 0; c < d.chains.size(); ++c) {
        const FilterChain& chain = d.chains[c];
        // For example, a chain with inputs {"a"}, no steps and outputs {"b"} makes "b" another
        // name for "a", and no filter is made.
        if (chain.steps.empty()) {
            if (chain.inputs.size() != 1 || chain.outputs.size() != 1)
                return fail(AVERROR(EINVAL), "A chain without filters joins one label to one other.");
            // An alias may not share its name with a label given so far or with another alias.
            if (given.count(chain.outputs[0]) || !alias.emplace(chain.outputs[0], chain.inputs[0]).second)
                return fail(AVERROR(EINVAL), "The label \"" + chain.outputs[0] + "\" is given twice.");
            continue;
        }
        AVFilterContext* first = nullptr;
        AVFilterContext* last = nullptr;
        for (size_t s = 0; s < chain.steps.size(); ++s) {
            // Names such as "c1.0_scale" keep instances unique and show which chain and step a
            // filter came from.
            const std::string instance =
                "c" + std::to_string(c) + "." + std::to_string(s) + "_" + chain.steps[s].filter;
            AVFilterContext* f = make(chain.steps[s], instance);
            if (!f) return false;
            // Filters within a chain join pad 0 to pad 0, so only the first filter's inputs and
            // the last filter's outputs reach labels.
            if (last && !link(last, 0, f, 0, "in one chain")) return false;
            if (!first) first = f;
            last = f;
        }
        // A chain naming more labels than its first filter has inputs fails here, with that
        // filter's name.
        if (chain.inputs.size() > first->nb_inputs)
            return fail(AVERROR(EINVAL), "The filter \"" + chain.steps.front().filter + "\" has no input " +
                                             std::to_string(first->nb_inputs + 1) + ".");
        if (chain.outputs.size() > last->nb_outputs)
            return fail(AVERROR(EINVAL), "The filter \"" + chain.steps.back().filter + "\" has no output " +
                                             std::to_string(last->nb_outputs + 1) + ".");
        for (size_t k = 0; k < chain.inputs.size(); ++k)
            taken.emplace_back(chain.inputs[k], Pad{first, unsigned(k)});
        // A chain output may not match an alias or any label already given by an input or an
        // earlier chain.
        for (size_t k = 0; k < chain.outputs.size(); ++k)
            if (alias.count(chain.outputs[k]) ||
                !given.emplace(chain.outputs[k], Pad{last, unsigned(k)}).second)
                return fail(AVERROR(EINVAL), "The label \"" + chain.outputs[k] + "\" is given twice.");
    }
    std::map<std::string, int> uses;
    for (const auto& [label, to] : taken) {
        std::string source = label;
        // Aliases are followed to the label that really gives frames; the hop limit ends a cycle
        // of aliases instead of looping.
        for (size_t hops = 0; alias.count(source) && hops <= alias.size(); ++hops)
            source = alias[source];
        auto it = given.find(source);
        if (it == given.end()) return fail(AVERROR(EINVAL), "Nothing gives the label \"" + label + "\".");
        // Each source feeds exactly one pad; counting by the resolved source also catches two
        // aliases of one label.
        if (++uses[source] > 1) return fail(AVERROR(EINVAL), "The label \"" + source + "\" is taken twice.");
        if (!link(it->second.ctx, it->second.pad, to.ctx, to.pad, "\"" + label + "\"")) return false;
    }
    // Every given label must be taken by some pad.
    for (const auto& [label, from] : given)
        if (!uses.count(label)) return fail(AVERROR(EINVAL), "Nothing takes the label \"" + label + "\".");

    // This negotiates formats across all links; the buffersink getters below report the negotiated
    // values only after it.
    const int r = avfilter_graph_config(m_graph.get(), nullptr);
    if (r < 0) return fail(r, "The filters cannot work together: " + av::ErrorText(r));
    m_built = true;
    return true;
}

int FilterGraph::Push(size_t input, AVFrame* frame) {
    if (!m_built || input >= m_inputs.size()) return AVERROR(EINVAL);
    End& e = m_inputs[input];
    if (!frame) {
        // A null frame ends the input. With a known end, the input closes at that time; otherwise
        // a plain end of stream is sent.
        if (e.end != AV_NOPTS_VALUE) return Close(input, e.end);
        return av_buffersrc_add_frame_flags(e.ctx, nullptr, 0);
    }
    int64_t end = AV_NOPTS_VALUE;
    if (frame->pts != AV_NOPTS_VALUE) {
        int64_t length = av::FrameDuration(frame);
        // Audio length comes from the sample count; video uses its own duration, else one frame at
        // the input's rate. For example, 1024 samples at 44100 Hz in time base 1/44100 end 1024
        // after the pts.
        if (!e.video && frame->sample_rate > 0)
            length = av_rescale_q(frame->nb_samples, AVRational{1, frame->sample_rate}, e.timeBase);
        else if (length <= 0 && e.video && av::Valid(e.frameRate))
            length = av_rescale_q(1, av_inv_q(e.frameRate), e.timeBase);
        end = frame->pts + std::max<int64_t>(length, 0);
    }
    const int r = av_buffersrc_add_frame_flags(e.ctx, frame, 0);
    // The end moves only after the frame was accepted, and keeps the furthest end seen, so a frame
    // out of order never moves it back.
    if (r >= 0 && end != AV_NOPTS_VALUE) e.end = e.end == AV_NOPTS_VALUE ? end : std::max(e.end, end);
    return r;
}

int FilterGraph::Pull(size_t output, AVFrame* frame) {
    if (!m_built || output >= m_outputs.size()) return AVERROR(EINVAL);
    return av_buffersink_get_frame(m_outputs[output].ctx, frame);
}

int FilterGraph::Close(size_t input, int64_t endPts) {
    if (!m_built || input >= m_inputs.size()) return AVERROR(EINVAL);
    // AV_BUFFERSRC_FLAG_PUSH makes the source hand on what it holds at once instead of waiting for
    // a request.
    return av_buffersrc_close(m_inputs[input].ctx, endPts, AV_BUFFERSRC_FLAG_PUSH);
}

unsigned FilterGraph::FailedRequests(size_t input) const {
    if (!m_built || input >= m_inputs.size()) return 0;
    // How often the graph asked this input for a frame it did not have.
    return av_buffersrc_get_nb_failed_requests(m_inputs[input].ctx);
}

AVRational FilterGraph::OutputTimeBase(size_t o) const {
    // at throws for an index out of range, where Push and Pull return an error instead.
    return av_buffersink_get_time_base(m_outputs.at(o).ctx);
}
int FilterGraph::OutputWidth(size_t o) const {
    return av_buffersink_get_w(m_outputs.at(o).ctx);
}
int FilterGraph::OutputHeight(size_t o) const {
    return av_buffersink_get_h(m_outputs.at(o).ctx);
}
int FilterGraph::OutputFormat(size_t o) const {
    return av_buffersink_get_format(m_outputs.at(o).ctx);
}
AVRational FilterGraph::OutputSampleAspect(size_t o) const {
    return av_buffersink_get_sample_aspect_ratio(m_outputs.at(o).ctx);
}
AVRational FilterGraph::OutputFrameRate(size_t o) const {
    return av_buffersink_get_frame_rate(m_outputs.at(o).ctx);
}
int FilterGraph::OutputSampleRate(size_t o) const {
    return av_buffersink_get_sample_rate(m_outputs.at(o).ctx);
}
av::ChannelLayout FilterGraph::OutputLayout(size_t o) const {
    av::ChannelLayout layout;
    // The layout is written into a fresh ChannelLayout through its raw pointer.
    av_buffersink_get_ch_layout(m_outputs.at(o).ctx, layout.ptr());
    return layout;
}
void FilterGraph::SetOutputFrameSize(size_t o, int samples) {
    // Zero or negative leaves the sink as it is; a positive count makes each audio frame Pull
    // gives that many samples, the last one possibly fewer.
    if (samples > 0) av_buffersink_set_frame_size(m_outputs.at(o).ctx, unsigned(samples));
}

} // namespace rb::media
