/*
 * Reads one sound device through a SoundInput and converts its frames in a one-input filter graph
 * to packed PCM of the requested rate, channel count and sample width. Start must succeed before
 * Take is called. Each Take timestamps the arrived frames by their sample count, passes them
 * through the graph and appends the converted bytes to the caller's buffer. Stop, also called by
 * the destructor, ends the input.
 */
#include "SoundCapture.h"

#include "SoundInput.h"
#include "media/pipeline/FilterGraph.h"

namespace rb::media {

struct SoundCapture::State {
    PcmFormat format;
    SoundInput input;
    FilterGraph graph{1};
    int64_t nextPts = 0;
    av::FramePtr out = av::MakeFrame();
};

SoundCapture::SoundCapture() : m(std::make_unique<State>()) {}

SoundCapture::~SoundCapture() {
    Stop();
}

bool SoundCapture::Start(const SoundDevice& device, const PcmFormat& format, std::string* error) {
    m->format = format;
    if (!m->input.Start(device, format.sampleRate, format.channels, error)) return false;
    // The device gives what it was asked for, as a rule; whatever it gives becomes the format.
    // Frames are timed by their samples.
    AudioFrameFormat in = m->input.Format();
    // A time base of one sample lets Take use running sample counts as timestamps.
    in.timeBase = {1, in.sampleRate};
    m->graph.AddAudioInput("in", in);
    m->graph.AddOutput("out", false);
    if (!m->graph.Build(
            FilterChain().Add(FilterStep("aformat")
                                  .Arg("sample_fmts", format.bitsPerSample == 8 ? "u8" : "s16")
                                  .Arg("sample_rates", format.sampleRate)
                                  .Arg("channel_layouts", format.channels == 1 ? "mono" : "stereo")))) {
        // On a failed graph the input that was just started is stopped again, so a failed Start
        // leaves no reading going on.
        if (error) *error = m->graph.Error();
        m->input.Stop();
        return false;
    }
    return true;
}

bool SoundCapture::Take(std::vector<char>& bytes, std::string* error) {
    // Bytes per interleaved frame. For example, 16-bit stereo is 2 * 2 = 4 bytes, so 1024 samples
    // append 4096 bytes. Only data[0] is read, because the u8 and s16 formats that aformat
    // produces keep all channels in one plane.
    const int sampleBytes = m->format.bitsPerSample == 8 ? 1 : 2;
    const int frameBytes = sampleBytes * (m->format.channels == 1 ? 1 : 2);
    for (SoundInput::Arrived& a : m->input.Take()) {
        a.frame->pts = m->nextPts;
        m->nextPts += a.frame->nb_samples;
        int r = m->graph.Push(0, a.frame.get());
        while (r >= 0 && (r = m->graph.Pull(0, m->out.get())) == 0) {
            const auto* data = reinterpret_cast<const char*>(m->out->data[0]);
            bytes.insert(bytes.end(), data, data + size_t(m->out->nb_samples) * size_t(frameBytes));
            av_frame_unref(m->out.get());
        }
        // AVERROR(EAGAIN) only means the graph has no more output for now.
        if (r < 0 && r != AVERROR(EAGAIN)) {
            if (error) *error = av::ErrorText(r);
            return false;
        }
    }
    return true;
}

bool SoundCapture::Failed(std::string* reason) {
    return m->input.Failed(reason);
}

void SoundCapture::Stop() {
    m->input.Stop();
}

} // namespace rb::media
