#include "ScriptSource.h"

#include "media/av/Timestamps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace rb::media::script {

namespace {

// AviSynth writes colours as $AARRGGBB numbers, the alpha counted as transparency (0 opaque).
std::string colourText(int64_t value) {
    char buf[32];
    const unsigned v = static_cast<unsigned>(value);
    std::snprintf(buf, sizeof buf, "0x%06X@%.3f", v & 0xFFFFFFu, (255 - ((v >> 24) & 0xFFu)) / 255.0);
    return buf;
}

std::string numberText(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

} // namespace

// What a step of the plan gives: the labels its picture and sound come out under, and what
// they are.
struct ScriptSource::Clip {
    std::string v, a; // empty when the clip has no picture, or no sound
    int width = 0, height = 0;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    AVRational sar{1, 1};
    AVRational fps{25, 1};
    int64_t frames = 0;
    int sampleRate = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    av::ChannelLayout layout;
    double soundSeconds = 0;

    double Seconds() const { return v.empty() ? soundSeconds : frames * av_q2d(av_inv_q(fps)); }
};

// A clip under a Reverse: the clip itself opened on its own, its frames spooled to scratch
// files on the first read and given to the graph from there, last first.
struct ScriptSource::Reversal {
    std::unique_ptr<ScriptSource> clip; // until spooled
    ReverseSpool spool;
    int line = 0;
    Clip info; // the clip's picture and sound, as the graph is given them
    bool video = false, audio = false;
    VideoFrameFormat videoFormat;
    AudioFrameFormat audioFormat;
    bool begun = false, filled = false;
    int failed = 0; // the spooling's error, given again to any later read
    int graphInput[2] = {-1, -1};
    bool closed[2] = {false, false};

    bool Ended() const {
        for (int k = 0; k < 2; ++k)
            if (graphInput[k] >= 0 && !closed[k]) return false;
        return true;
    }
};

// Turns the plan into the graph's chains, checking each effect against the clip it is given.
class ScriptSource::Builder {
public:
    explicit Builder(ScriptSource& s) : m_s(s) {}

    // Walks the steps from the result down to the files and builds each once the clips it
    // is made of are built, with a list of its own for the steps on the way rather than a
    // call per step: a script of many lines makes a chain of steps as long as itself.
    bool Build(const StepPtr& root, bool video, bool audio, Clip* out) {
        struct Pending {
            const Step* step;
            bool video, audio;
            std::vector<std::pair<bool, bool>> wants; // what is asked of each input
            std::vector<Clip> parts;                  // the inputs built so far
        };
        std::vector<Pending> pending;
        auto visit = [&](const Step* step, bool v, bool a) {
            if (!m_built.insert(step).second)
                return fail(step->line,
                            "the clip made here is used more than once, which this reader does not do");
            pending.push_back({step, v, a, inputWants(*step, v, a), {}});
            return true;
        };
        if (!visit(root.get(), video, audio)) return false;
        while (!pending.empty()) {
            Pending& p = pending.back();
            if (p.parts.size() < p.wants.size()) {
                const auto [v, a] = p.wants[p.parts.size()];
                if (!visit(p.step->inputs[p.parts.size()].get(), v, a)) return false;
                continue;
            }
            Clip c;
            if (!make(*p.step, p.video, p.audio, p.parts, &c)) return false;
            pending.pop_back();
            if (pending.empty())
                *out = std::move(c);
            else
                pending.back().parts.push_back(std::move(c));
        }
        return true;
    }

    FilterDescription description;
    std::string error;

private:
    bool fail(int line, const std::string& why) {
        if (error.empty()) error = "line " + std::to_string(line) + ": " + why;
        return false;
    }

    std::string label() { return "s" + std::to_string(m_next++); }

    // What a step asks of each of its inputs: picture, sound. A Reverse opens its clip on its
    // own, unless nothing of it is asked for.
    static std::vector<std::pair<bool, bool>> inputWants(const Step& step, bool video, bool audio) {
        switch (step.kind) {
        case Step::Kind::Video:
        case Step::Kind::Wav:
            return {};
        case Step::Kind::Join:
            return std::vector<std::pair<bool, bool>>(step.inputs.size(), {video, audio});
        case Step::Kind::AudioDub:
            return {{video, false}, {false, audio}};
        case Step::Kind::Effect:
            if (step.inputs.empty()) return {}; // a clip made from nothing: ColorBars, BlankClip
            if (step.function == "Reverse" && (video || audio)) return {};
            if (step.function == "KillAudio") return {{video, false}};
            if (step.function == "KillVideo") return {{false, audio}};
            if (step.function == "MergeChannels" || step.function == "MixAudio") {
                // The picture is the first clip's.
                std::vector<std::pair<bool, bool>> wants(step.inputs.size(), {false, audio});
                wants[0].first = video;
                return wants;
            }
            if (step.function == "BlankClip") // only its pattern, when given one
                return std::vector<std::pair<bool, bool>>(step.inputs.size(), {false, false});
            if (step.function.rfind("Stack", 0) == 0) {
                // The sound is the first clip's.
                std::vector<std::pair<bool, bool>> wants(step.inputs.size(), {video, false});
                wants[0].second = audio;
                return wants;
            }
            return {{video, audio}};
        }
        return {};
    }

    bool make(const Step& step, bool video, bool audio, std::vector<Clip>& parts, Clip* out) {
        switch (step.kind) {
        case Step::Kind::Video:
        case Step::Kind::Wav:
            return source(step, video, audio, out);
        case Step::Kind::Join:
            return join(step, parts, video, audio, out);
        case Step::Kind::AudioDub:
            return dub(step, parts[0], parts[1], video, audio, out);
        case Step::Kind::Effect:
            if (step.function == "BlankClip" || step.function == "ColorBars" || step.function == "Version")
                return generate(step, parts, video, audio, out);
            if (parts.empty()) return reverse(step, video, audio, out);
            if (step.function.rfind("Stack", 0) == 0) return stack(step, parts, video, out);
            if (step.function == "MergeChannels" || step.function == "MixAudio")
                return mix(step, parts, audio, out);
            return effect(step, parts[0], video, audio, out);
        }
        return false;
    }

    // A chain from `from` through `steps`; the label it writes to. Without steps the label
    // stays as it is.
    std::string chain(const std::string& from, std::vector<FilterStep> steps) {
        if (steps.empty()) return from;
        FilterChain c;
        c.inputs = {from};
        c.steps = std::move(steps);
        c.outputs = {label()};
        const std::string out = c.outputs[0];
        description.chains.push_back(std::move(c));
        return out;
    }

    bool source(const Step& step, bool video, bool audio, Clip* out) {
        auto in = std::make_unique<Input>();
        in->path = step.path;
        const int r = in->demuxer.Open(step.path, m_s.m_abort);
        if (r < 0) return fail(step.line, "the file " + step.path + " cannot be opened: " + av::ErrorText(r));
        const std::string& f = step.function;
        const bool image = f == "ImageSource";
        if (step.kind == Step::Kind::Video) in->stream[0] = in->demuxer.MainStream(AVMEDIA_TYPE_VIDEO);
        // The sources named after other readers keep their meanings: FFVideoSource's and
        // LWLibavVideoSource's clips have no sound, nor FFMpegSource2's unless given an
        // atrack of -1 or more, nor AviSource's with audio=false, nor an image.
        const bool noSound = image || f == "FFVideoSource" || f == "LWLibavVideoSource" ||
                             (f == "FFMpegSource2" && step.Number("atrack", -2) < -1) ||
                             (f == "AviSource" && !step.Number("audio", 1));
        if (!noSound) in->stream[1] = in->demuxer.MainStream(AVMEDIA_TYPE_AUDIO);
        if (step.kind == Step::Kind::Wav && in->stream[1] < 0)
            return fail(step.line, "the file " + step.path + " has no sound");
        if (in->stream[0] < 0 && in->stream[1] < 0)
            return fail(step.line, "the file " + step.path + " has no picture or sound that can be read");
        // ImageSource(file, start, end, fps): the one picture shown from frame start to end
        // (0 to 1000 unless given) at fps (24 unless given); numbered files are not read.
        const int64_t imageFrames = int64_t(step.Number("end", 1000)) - int64_t(step.Number("start", 0)) + 1;
        const double imageRate = step.Number("fps", 24);
        if (image && (imageFrames < 1 || imageFrames > 1000000))
            return fail(step.line, "ImageSource's end must come after its start");
        if (image && !(imageRate > 0 && imageRate <= 1000))
            return fail(step.line, "ImageSource: fps must be more than 0 and at most 1000");
        const double seconds = image ? imageFrames / imageRate : in->demuxer.DurationSeconds();
        if (!(seconds > 0)) return fail(step.line, "the length of the file " + step.path + " is not known");
        const bool want[2] = {video, audio};
        for (int k = 0; k < 2; ++k) {
            if (!want[k] || in->stream[k] < 0) continue;
            const int e = in->decoder[k].Open(in->demuxer, in->stream[k], k == 0 ? 0 : 1);
            if (e < 0)
                return fail(step.line, std::string("the ") + (k ? "sound" : "picture") + " of " + step.path +
                                           " cannot be decoded: " + av::ErrorText(e));
            in->graphInput[k] = int(m_s.m_graphInputs.size());
            m_s.m_graphInputs.push_back({in.get(), nullptr, k});
        }
        if (in->graphInput[0] >= 0) {
            const AVCodecContext* dec = in->decoder[0].Context();
            if (dec->width <= 0 || dec->height <= 0 || dec->pix_fmt == AV_PIX_FMT_NONE)
                return fail(step.line, "the picture size of " + step.path + " is not known");
            const AVStream* st = in->demuxer.Stream(in->stream[0]);
            AVRational fps = av_guess_frame_rate(in->demuxer.Context(), const_cast<AVStream*>(st), nullptr);
            if (!av::Valid(fps) || av_q2d(fps) > 240) fps = {25, 1};
            out->width = dec->width;
            out->height = dec->height;
            out->pixelFormat = dec->pix_fmt;
            AVRational sar =
                av_guess_sample_aspect_ratio(in->demuxer.Context(), const_cast<AVStream*>(st), nullptr);
            out->sar = av::Valid(sar) ? sar : AVRational{1, 1};
            out->fps = fps;
            out->frames = std::max<int64_t>(1, std::llround(seconds * av_q2d(fps)));
            // FFMpegSource2's and its kin's fpsnum and fpsden set a steady rate of their own.
            if (step.Number("fpsnum", -1) > 0) {
                fps = av_make_q(int(std::min(step.Number("fpsnum"), 1e6)),
                                int(std::clamp(step.Number("fpsden", 1), 1.0, 1e6)));
                if (av_q2d(fps) > 1000) return fail(step.line, f + ": fpsnum/fpsden is more than 1000");
                out->fps = fps;
                out->frames = std::max<int64_t>(1, std::llround(seconds * av_q2d(fps)));
            }
            if (image) {
                out->fps = fps = av_d2q(imageRate, 1000000);
                out->frames = imageFrames;
                out->v =
                    chain("in" + std::to_string(in->graphInput[0]),
                          {FilterStep("loop").Arg("loop", imageFrames - 1).Arg("size", 1).Arg("start", 0),
                           FilterStep("setpts").Arg("expr", "N/(" + av::RatioText(fps) + ")/TB"),
                           FilterStep("fps").Arg("fps", av::RatioText(fps))});
            } else {
                // DirectShowSource gives a picture at one steady rate, from time 0.
                out->v = chain("in" + std::to_string(in->graphInput[0]),
                               {FilterStep("setpts").Arg("expr", "PTS-STARTPTS"),
                                FilterStep("fps").Arg("fps", av::RatioText(fps))});
            }
        } else if (video && step.kind == Step::Kind::Video) {
            return fail(step.line, "the file " + step.path + " has no picture");
        } else if (in->stream[0] >= 0) {
            // The picture is not asked for, but its frames still count: Trim's and Loop's
            // numbers are frames even when only the sound is kept.
            AVStream* st = const_cast<AVStream*>(in->demuxer.Stream(in->stream[0]));
            AVRational fps = av_guess_frame_rate(in->demuxer.Context(), st, nullptr);
            if (!av::Valid(fps) || av_q2d(fps) > 240) fps = {25, 1};
            out->width = st->codecpar->width;
            out->height = st->codecpar->height;
            out->pixelFormat = static_cast<AVPixelFormat>(st->codecpar->format);
            out->fps = fps;
            out->frames = std::max<int64_t>(1, std::llround(seconds * av_q2d(fps)));
        }
        if (in->graphInput[1] < 0 && in->stream[1] >= 0) {
            // The sound is not asked for, but BlankClip may take its rate and channels.
            const AVCodecParameters* par = in->demuxer.Stream(in->stream[1])->codecpar;
            out->sampleRate = par->sample_rate;
            out->sampleFormat = static_cast<AVSampleFormat>(par->format);
            out->layout = av::ChannelLayout::Named(par->ch_layout);
            out->soundSeconds = seconds;
        }
        if (in->graphInput[1] >= 0) {
            const AVCodecContext* dec = in->decoder[1].Context();
            out->sampleRate = dec->sample_rate;
            out->sampleFormat = dec->sample_fmt;
            out->layout = av::ChannelLayout::Named(dec->ch_layout);
            out->soundSeconds = seconds;
            out->a = chain("in" + std::to_string(in->graphInput[1]),
                           {FilterStep("asetpts").Arg("expr", "PTS-STARTPTS")});
        }
        m_s.m_inputs.push_back(std::move(in));
        return true;
    }

    bool join(const Step& step, std::vector<Clip>& parts, bool video, bool audio, Clip* out) {
        const Clip first = parts[0];
        bool anySound = false;
        for (const Clip& c : parts) {
            if (video && c.v.empty()) return fail(step.line, "a clip joined with ++ has no picture");
            anySound = anySound || !c.a.empty();
        }
        anySound = anySound && audio;
        int rate = first.sampleRate;
        AVSampleFormat sfmt = first.sampleFormat;
        av::ChannelLayout layout = first.layout;
        for (const Clip& c : parts)
            if (rate <= 0 && !c.a.empty()) {
                rate = c.sampleRate;
                sfmt = c.sampleFormat;
                layout = c.layout;
            }
        FilterChain concat;
        concat.inputs.clear();
        int64_t frames = 0;
        double soundSeconds = 0;
        for (Clip& c : parts) {
            if (video) {
                // Each part is brought to the first one's size, shape, rate and pixel format.
                std::vector<FilterStep> steps;
                if (c.width != first.width || c.height != first.height)
                    steps.push_back(FilterStep("scale").Arg("w", first.width).Arg("h", first.height));
                steps.push_back(FilterStep("setsar").Arg("sar", av::RatioText(first.sar)));
                if (av_cmp_q(c.fps, first.fps) != 0)
                    steps.push_back(FilterStep("fps").Arg("fps", av::RatioText(first.fps)));
                if (c.pixelFormat != first.pixelFormat)
                    steps.push_back(
                        FilterStep("format").Arg("pix_fmts", av_get_pix_fmt_name(first.pixelFormat)));
                concat.inputs.push_back(chain(c.v, std::move(steps)));
                frames += c.frames * av_q2d(first.fps) / av_q2d(c.fps) + 0.5;
            }
            if (anySound) {
                const std::string format = av_get_sample_fmt_name(sfmt);
                if (c.a.empty()) {
                    // A part without sound is silent for as long as its picture.
                    FilterChain silence;
                    silence.inputs.clear();
                    silence.steps = {FilterStep("anullsrc")
                                         .Arg("channel_layout", layout.Describe())
                                         .Arg("sample_rate", rate),
                                     FilterStep("atrim").Arg("duration", av::SecondsText(c.Seconds())),
                                     FilterStep("aformat").Arg("sample_fmts", format)};
                    silence.outputs = {label()};
                    concat.inputs.push_back(silence.outputs[0]);
                    description.chains.push_back(std::move(silence));
                } else {
                    concat.inputs.push_back(chain(c.a, {FilterStep("aresample").Arg("sample_rate", rate),
                                                        FilterStep("aformat")
                                                            .Arg("sample_fmts", format)
                                                            .Arg("sample_rates", rate)
                                                            .Arg("channel_layouts", layout.Describe())}));
                }
                soundSeconds += video ? c.Seconds() : c.soundSeconds;
            }
        }
        concat.steps = {FilterStep("concat")
                            .Arg("n", int64_t(parts.size()))
                            .Arg("v", video ? 1 : 0)
                            .Arg("a", anySound ? 1 : 0)};
        *out = first;
        out->v.clear();
        out->a.clear();
        if (video)
            out->v = label(), concat.outputs = {out->v};
        else
            concat.outputs.clear();
        if (anySound) {
            out->a = label();
            concat.outputs.push_back(out->a);
            out->sampleRate = rate;
            out->sampleFormat = sfmt;
            out->layout = layout;
            out->soundSeconds = soundSeconds;
        }
        out->frames = frames;
        if (video || anySound) description.chains.push_back(std::move(concat));
        return true;
    }

    bool dub(const Step& step, const Clip& picture, const Clip& sound, bool video, bool audio, Clip* out) {
        if (video && picture.v.empty())
            return fail(step.line, step.function + ": the first clip has no picture");
        if (audio && sound.a.empty())
            return fail(step.line, step.function + ": the second clip has no sound");
        *out = picture;
        if (audio) {
            // The sound lasts as long as the picture: cut where it is longer, silence where
            // it is shorter.
            out->a =
                chain(sound.a, {FilterStep("apad"),
                                FilterStep("atrim").Arg("duration", av::SecondsText(picture.Seconds()))});
            out->sampleRate = sound.sampleRate;
            out->sampleFormat = sound.sampleFormat;
            out->layout = sound.layout;
            out->soundSeconds = picture.Seconds();
        }
        return true;
    }

    // Reverse plays its clip from the last frame to the first, the sound backwards with it,
    // both as long as the clip's. FFmpeg's reverse filters hold the whole clip in memory;
    // here the clip is opened on its own and spooled to scratch files on the first read
    // (ReverseSpool), and the graph is given its frames from there, last first, from time 0.
    bool reverse(const Step& step, bool video, bool audio, Clip* out) {
        std::unique_ptr<Reversal>& r = m_s.m_reversals[&step];
        if (!r) {
            auto made = std::make_unique<Reversal>();
            made->line = step.line;
            made->clip = std::make_unique<ScriptSource>();
            made->clip->SetScratchFolder(m_s.m_scratchFolder);
            if (!made->clip->openClip(step.inputs[0], video, audio, m_s.m_abort)) {
                if (error.empty()) error = made->clip->Error();
                return false;
            }
            const ScriptSource& clip = *made->clip;
            made->info = *clip.m_result;
            made->video = clip.HasVideo();
            made->audio = clip.HasAudio();
            made->videoFormat = clip.VideoFormat();
            made->audioFormat = clip.AudioFormat();
            // The graph is given the clip as the clip's own graph gives it.
            Clip& info = made->info;
            if (made->video) {
                info.width = made->videoFormat.width;
                info.height = made->videoFormat.height;
                info.pixelFormat = made->videoFormat.pixelFormat;
                if (av::Valid(made->videoFormat.sampleAspect)) info.sar = made->videoFormat.sampleAspect;
                info.fps = made->videoFormat.frameRate;
            }
            if (made->audio) {
                info.sampleRate = made->audioFormat.sampleRate;
                info.sampleFormat = made->audioFormat.sampleFormat;
                info.layout = made->audioFormat.layout;
            }
            r = std::move(made);
        }
        r->closed[0] = r->closed[1] = false;
        r->graphInput[0] = r->graphInput[1] = -1;
        r->spool.Rewind();
        *out = r->info;
        out->v.clear();
        out->a.clear();
        const bool has[2] = {video && r->video, audio && r->audio};
        for (int k = 0; k < 2; ++k) {
            if (!has[k]) continue;
            r->graphInput[k] = int(m_s.m_graphInputs.size());
            m_s.m_graphInputs.push_back({nullptr, r.get(), k});
            (k == 0 ? out->v : out->a) = "in" + std::to_string(r->graphInput[k]);
        }
        return true;
    }

    // Each effect keeps the meaning AviSynth's documentation gives its arguments; the notes
    // below say which where there is a choice.
    bool effect(const Step& step, const Clip& c, bool video, bool audio, Clip* out) {
        const std::string& f = step.function;
        const int line = step.line;
        if (soundEffect(f)) return sound(step, c, audio, out);
        if (video && c.v.empty() && f.rfind("Fade", 0) != 0 && f != "Reverse" && f != "KillVideo" &&
            f != "KillAudio")
            return fail(line, f + " is given a clip without a picture");
        if (timeEffect(f)) return frames(step, c, video, audio, out);
        if (pictureEffect(f)) return picture(step, c, video, out);
        *out = c;
        auto v = [&](std::vector<FilterStep> steps) {
            if (video && !c.v.empty()) out->v = chain(c.v, std::move(steps));
        };
        if (f == "TurnLeft") {
            v({FilterStep("transpose").Arg("dir", "cclock")});
            std::swap(out->width, out->height);
            out->sar = av_inv_q(c.sar);
        } else if (f == "TurnRight") {
            v({FilterStep("transpose").Arg("dir", "clock")});
            std::swap(out->width, out->height);
            out->sar = av_inv_q(c.sar);
        } else if (f == "Turn180") {
            v({FilterStep("hflip"), FilterStep("vflip")});
        } else if (f == "FlipHorizontal") {
            v({FilterStep("hflip")});
        } else if (f == "FlipVertical") {
            v({FilterStep("vflip")});
        } else if (f == "Reverse") {
            // Only here when neither its picture nor its sound is asked for: see reverse().
        } else if (f == "Crop") {
            // Crop(left, top, width, height): a width or height of 0 or less counts from the
            // right or bottom edge (Crop(8, 8, -8, -8) takes 8 pixels off every side).
            const int64_t left = step.Number("left"), top = step.Number("top");
            int64_t w = step.Number("width"), h = step.Number("height");
            if (w <= 0) w = c.width - left + w;
            if (h <= 0) h = c.height - top + h;
            if (left < 0 || top < 0 || w <= 0 || h <= 0 || left + w > c.width || top + h > c.height)
                return fail(line, "Crop does not fit in the " + std::to_string(c.width) + "x" +
                                      std::to_string(c.height) + " picture");
            v({FilterStep("crop").Arg("w", w).Arg("h", h).Arg("x", left).Arg("y", top).Arg("exact", 1)});
            out->width = int(w);
            out->height = int(h);
        } else if (f == "AddBorders") {
            // AddBorders(left, top, right, bottom, color): black unless a colour is given.
            const int64_t l = step.Number("left"), t = step.Number("top"), r = step.Number("right"),
                          b = step.Number("bottom");
            if (l < 0 || t < 0 || r < 0 || b < 0) return fail(line, "AddBorders takes no negative widths");
            // Each width on its own first, so that no sum can go beyond what it is held in.
            constexpr int64_t kLargest = 16384;
            if (l > kLargest || r > kLargest || t > kLargest || b > kLargest || c.width + l + r > kLargest ||
                c.height + t + b > kLargest)
                return fail(line, "AddBorders makes the picture larger than 16384 pixels");
            v({FilterStep("pad")
                   .Arg("w", c.width + l + r)
                   .Arg("h", c.height + t + b)
                   .Arg("x", l)
                   .Arg("y", t)
                   .Arg("color", colourText(int64_t(step.Number("color", 0))))});
            out->width = int(c.width + l + r);
            out->height = int(c.height + t + b);
        } else if (f == "Letterbox") {
            // Letterbox(top, bottom, x1, x2, color): bands of `top` and `bottom` rows, and of
            // x1 columns on the left and x2 on the right when given, painted over the picture;
            // the size stays.
            const int64_t t = step.Number("top"), b = step.Number("bottom"), x1 = step.Number("x1"),
                          x2 = step.Number("x2");
            if (t < 0 || b < 0 || x1 < 0 || x2 < 0 || t + b > c.height || x1 + x2 > c.width)
                return fail(line, "Letterbox does not fit in the " + std::to_string(c.width) + "x" +
                                      std::to_string(c.height) + " picture");
            const std::string colour = colourText(int64_t(step.Number("color", 0)));
            std::vector<FilterStep> steps;
            auto band = [&](int64_t x, int64_t y, int64_t w, int64_t h) {
                if (w > 0 && h > 0)
                    steps.push_back(FilterStep("drawbox")
                                        .Arg("x", x)
                                        .Arg("y", y)
                                        .Arg("w", w)
                                        .Arg("h", h)
                                        .Arg("color", colour)
                                        .Arg("t", "fill"));
            };
            band(0, 0, c.width, t);
            band(0, c.height - b, c.width, b);
            band(0, 0, x1, c.height);
            band(c.width - x2, 0, x2, c.height);
            v(std::move(steps));
        } else if (f == "Blur" || f == "Sharpen") {
            return blur(step, c, out, video);
        } else if (f.rfind("Fade", 0) == 0) {
            return fade(step, c, out, video, audio);
        } else if (f == "Subtitle") {
            return subtitle(step, c, out, video);
        } else {
            return fail(line, "unknown function " + f);
        }
        return true;
    }

    static bool timeEffect(const std::string& f) {
        for (const char* name :
             {"Trim", "SelectEvery", "SelectEven", "SelectOdd", "Loop", "FreezeFrame", "DeleteFrame",
              "DuplicateFrame", "AssumeFPS", "ChangeFPS", "ConvertFPS", "KillAudio", "KillVideo"})
            if (f == name) return true;
        return false;
    }

    // The listed numbers of SelectEvery, DeleteFrame and DuplicateFrame, in the order given.
    static std::vector<int64_t> listed(const Step& step, const char* each) {
        std::vector<int64_t> out;
        for (int i = 1; i <= kMaxListed; ++i) {
            const std::string name = each + std::to_string(i);
            if (step.Has(name)) out.push_back(int64_t(step.Number(name)));
        }
        return out;
    }

    // The rate AssumeFPS, ChangeFPS and ConvertFPS are given: fps alone, or a whole
    // numerator with its denominator.
    bool rate(const Step& step, AVRational* out) {
        const double fps = step.Number("fps");
        if (step.Has("denominator")) {
            const double den = step.Number("denominator");
            if (fps != std::floor(fps) || !(fps > 0) || !(den > 0) || fps > 1e6 || den > 1e6)
                return fail(step.line, step.function + " takes a numerator and denominator above 0");
            *out = av_make_q(int(fps), int(den));
        } else {
            *out = av_d2q(fps, 1000000);
        }
        if (!(av_q2d(*out) > 0 && av_q2d(*out) <= 1000))
            return fail(step.line, step.function + ": fps must be more than 0 and at most 1000");
        return true;
    }

    // The frame-counting effects: Trim, SelectEvery and its kin, Loop, FreezeFrame,
    // DeleteFrame, DuplicateFrame, the rate changes, KillAudio and KillVideo. Their numbers
    // are frames of the clip's picture, which also places the sound where it is cut.
    bool frames(const Step& step, const Clip& c, bool video, bool audio, Clip* out) {
        const std::string& f = step.function;
        const int line = step.line;
        *out = c;
        const bool pic = video && !c.v.empty(), snd = audio && !c.a.empty();
        if (f == "KillAudio") {
            out->a.clear();
            out->sampleRate = 0;
            return true;
        }
        if (f == "KillVideo") {
            out->v.clear();
            out->soundSeconds = c.a.empty() ? 0 : c.soundSeconds;
            return true;
        }
        if (c.frames <= 0) return fail(line, f + " is given a clip without a picture to count frames in");
        const double frame = av_q2d(av_inv_q(c.fps));
        const std::string n = std::to_string(c.frames);
        // Frames renumbered from 0 at a rate: a selection leaves gaps in their times.
        auto retimed = [](std::vector<FilterStep> steps, AVRational fps) {
            // A time base of one frame each, so that no two frames share a time however coarse
            // the file's was.
            steps.push_back(FilterStep("settb").Arg("expr", av::RatioText(av_inv_q(fps))));
            steps.push_back(FilterStep("setpts").Arg("expr", "N/(" + av::RatioText(fps) + ")/TB"));
            steps.push_back(FilterStep("fps").Arg("fps", av::RatioText(fps)));
            return steps;
        };
        if (f == "Trim") {
            // Trim(first_frame, last_frame): a last_frame of 0 runs to the end, a negative
            // one is a count of frames. The sound is cut at the same times.
            const int64_t first = step.Number("first_frame");
            int64_t last = step.Number("last_frame");
            if (last == 0) last = c.frames - 1;
            if (last < 0) last = first - last - 1;
            if (first < 0 || first >= c.frames)
                return fail(line, "Trim's first frame " + std::to_string(first) +
                                      " is not among the clip's " + n + " frames");
            last = std::min(last, c.frames - 1);
            if (last < first) return fail(line, "Trim's last frame comes before its first");
            if (pic)
                out->v = chain(c.v, {FilterStep("trim").Arg("start_frame", first).Arg("end_frame", last + 1),
                                     FilterStep("setpts").Arg("expr", "PTS-STARTPTS")});
            out->frames = last - first + 1;
            if (snd) {
                const double from = first * frame, to = (last + 1) * frame;
                // The sound is cut to the picture's length, with silence where it ran short.
                out->a = chain(c.a, {FilterStep("atrim").Arg("start", av::SecondsText(from)),
                                     FilterStep("asetpts").Arg("expr", "PTS-STARTPTS"), FilterStep("apad"),
                                     FilterStep("atrim").Arg("duration", av::SecondsText(to - from))});
                out->soundSeconds = to - from;
            }
            return true;
        }
        if (f == "SelectEvery" || f == "SelectEven" || f == "SelectOdd") {
            // SelectEvery(step_size, offset1, offset2, ...): of each step_size frames, those at
            // the offsets, in the order given; the rate changes with their number so the clip
            // lasts as long, and the sound stays as it is. Rising offsets are FFmpeg's select,
            // which keeps the frames of a last, shorter group; others (SelectEvery(2, 1, 0)
            // swapping pairs, or a frame twice) its shuffleframes, which leaves that group out,
            // and which takes at most step_size offsets.
            int64_t every = 2;
            std::vector<int64_t> offsets = {f == "SelectOdd" ? 1 : 0};
            if (f == "SelectEvery") every = step.Number("step_size"), offsets = listed(step, "offset");
            if (every <= 0 || every > 1000) return fail(line, "SelectEvery's step_size must be 1 to 1000");
            std::string expr;
            int64_t count = 0;
            bool rising = true;
            for (size_t i = 0; i < offsets.size(); ++i) {
                const int64_t o = offsets[i];
                if (o < 0 || o >= every)
                    return fail(line, "SelectEvery's offsets must lie from 0 to step_size - 1");
                rising = rising && (i == 0 || o > offsets[i - 1]);
                expr += (expr.empty() ? "" : "+") + std::string("eq(mod(n,") + std::to_string(every) + ")," +
                        std::to_string(o) + ")";
                if (o < c.frames) count += (c.frames - o + every - 1) / every;
            }
            std::string map;
            if (!rising) {
                if (int64_t(offsets.size()) > every)
                    return fail(line, "SelectEvery takes at most step_size offsets when they do not rise");
                for (int64_t k = 0; k < every; ++k)
                    map += (k ? " " : "") + std::to_string(k < int64_t(offsets.size()) ? offsets[k] : -1);
                count = c.frames / every * int64_t(offsets.size());
            }
            const AVRational fps = av_mul_q(c.fps, av_make_q(int(offsets.size()), int(every)));
            if (count <= 0) return fail(line, f + " leaves no frames");
            if (pic)
                out->v = chain(c.v, retimed({rising ? FilterStep("select").Arg("expr", expr)
                                                    : FilterStep("shuffleframes").Arg("mapping", map)},
                                            fps));
            out->fps = fps;
            out->frames = count;
            return true;
        }
        if (f == "DeleteFrame" || f == "DuplicateFrame") {
            // DeleteFrame(frame, ...) leaves the frames out, DuplicateFrame(frame, ...) shows
            // them twice; the rate stays, so the clip grows or shrinks, and the sound stays.
            std::vector<int64_t> list = listed(step, "frame");
            for (int64_t k : list)
                if (k < 0 || k >= c.frames)
                    return fail(line, f + ": frame " + std::to_string(k) + " is not among the clip's " + n +
                                          " frames");
            std::sort(list.begin(), list.end());
            std::vector<FilterStep> steps;
            if (f == "DeleteFrame") {
                list.erase(std::unique(list.begin(), list.end()), list.end());
                if (int64_t(list.size()) >= c.frames) return fail(line, "DeleteFrame leaves no frames");
                std::string expr;
                for (int64_t k : list)
                    expr += (expr.empty() ? "" : "+") + std::string("eq(n,") + std::to_string(k) + ")";
                steps.push_back(FilterStep("select").Arg("expr", "not(" + expr + ")"));
                out->frames = c.frames - int64_t(list.size());
            } else {
                // Each duplicate moves those after it one frame on.
                for (size_t i = 0; i < list.size(); ++i)
                    steps.push_back(
                        FilterStep("loop").Arg("loop", 1).Arg("size", 1).Arg("start", list[i] + int64_t(i)));
                out->frames = c.frames + int64_t(list.size());
            }
            if (pic) out->v = chain(c.v, retimed(std::move(steps), c.fps));
            return true;
        }
        if (f == "FreezeFrame") {
            // FreezeFrame(first_frame, last_frame, source_frame): those frames all show the
            // source frame.
            const int64_t first = step.Number("first_frame"), last = step.Number("last_frame"),
                          source = step.Number("source_frame");
            for (int64_t k : {first, last, source})
                if (k < 0 || k >= c.frames)
                    return fail(line, "FreezeFrame: frame " + std::to_string(k) +
                                          " is not among the clip's " + n + " frames");
            if (last < first) return fail(line, "FreezeFrame's last frame comes before its first");
            if (pic) {
                FilterChain split;
                split.inputs = {c.v};
                split.steps = {FilterStep("split")};
                split.outputs = {label(), label()};
                FilterChain freeze;
                freeze.inputs = split.outputs;
                freeze.steps = {
                    FilterStep("freezeframes").Arg("first", first).Arg("last", last).Arg("replace", source)};
                freeze.outputs = {label()};
                out->v = freeze.outputs[0];
                description.chains.push_back(std::move(split));
                description.chains.push_back(std::move(freeze));
            }
            return true;
        }
        if (f == "Loop") {
            // Loop(times, start, end): frames start to end played `times` times in all, the
            // sound with them. AviSynth's default of -1 loops for ever; a converted file must
            // end, so a count is asked for. The looped stretch is held in memory, and so is
            // bounded.
            const int64_t times = step.Has("times") ? int64_t(step.Number("times")) : -1;
            const int64_t start = step.Number("start", 0);
            const int64_t end =
                std::min<int64_t>(step.Has("end") ? int64_t(step.Number("end")) : c.frames - 1, c.frames - 1);
            if (times < 0) return fail(line, "Loop without a count of times would loop for ever: give times");
            if (start < 0 || start >= c.frames || end < start)
                return fail(line, "Loop's frames " + std::to_string(start) + " to " + std::to_string(end) +
                                      " are not among the clip's " + n + " frames");
            const int64_t size = end - start + 1;
            constexpr double kHeldBytes = 1024.0 * 1024 * 1024;
            if (pic && double(size) * c.width * c.height * 4 > kHeldBytes)
                return fail(line,
                            "Loop's stretch of " + std::to_string(size) + " frames is too large to hold");
            const int64_t total = c.frames + (times - 1) * size;
            if (total <= 0) return fail(line, "Loop leaves no frames");
            if (double(total) * frame > 24 * 3600) return fail(line, "Loop makes the clip longer than a day");
            if (pic) {
                if (times == 0)
                    out->v = chain(
                        c.v,
                        retimed({FilterStep("select").Arg("expr", "not(between(n," + std::to_string(start) +
                                                                      "," + std::to_string(end) + "))")},
                                c.fps));
                else if (times > 1)
                    out->v = chain(
                        c.v,
                        retimed(
                            {FilterStep("loop").Arg("loop", times - 1).Arg("size", size).Arg("start", start)},
                            c.fps));
            }
            if (snd && times != 1) {
                const int rate = c.sampleRate;
                const int64_t from = std::llround(start * frame * rate),
                              length = std::llround(size * frame * rate);
                if (double(length) * c.layout.Channels() * 8 > kHeldBytes)
                    return fail(line, "Loop's stretch of sound is too large to hold");
                if (times == 0)
                    out->a = chain(c.a, {FilterStep("aselect").Arg(
                                             "expr", "not(between(t," + av::SecondsText(start * frame) + "," +
                                                         av::SecondsText((end + 1) * frame) + "))"),
                                         FilterStep("asettb").Arg("expr", "1/sr"),
                                         FilterStep("asetpts").Arg("expr", "N/SR/TB")});
                else
                    out->a = chain(
                        c.a,
                        {FilterStep("aloop").Arg("loop", times - 1).Arg("size", length).Arg("start", from),
                         FilterStep("asettb").Arg("expr", "1/sr"),
                         FilterStep("asetpts").Arg("expr", "N/SR/TB")});
                out->soundSeconds = c.soundSeconds + (times - 1) * size * frame;
            }
            out->frames = total;
            return true;
        }
        // The rate changes.
        AVRational fps;
        if (!rate(step, &fps)) return false;
        out->fps = fps;
        if (f == "AssumeFPS") {
            // AssumeFPS: the same frames shown at another rate, so the clip runs faster or
            // slower; the sound stays as it is unless sync_audio, when its rate changes with
            // the picture's (and its pitch with it).
            out->frames = c.frames;
            if (pic) out->v = chain(c.v, retimed({}, fps));
            if (snd && step.Number("sync_audio") != 0) {
                const double ratio = av_q2d(fps) / av_q2d(c.fps);
                const int r = int(std::lround(c.sampleRate * ratio));
                if (r < 1 || r > 768000) return fail(line, "AssumeFPS makes a sound rate out of reach");
                out->a = chain(c.a, {FilterStep("asetrate").Arg("sample_rate", r),
                                     FilterStep("asettb").Arg("expr", "1/sr"),
                                     FilterStep("asetpts").Arg("expr", "N/SR/TB")});
                out->sampleRate = r;
                out->soundSeconds = c.soundSeconds / ratio;
            }
            return true;
        }
        // ChangeFPS repeats or drops frames to the new rate; ConvertFPS blends neighbouring
        // frames into the new ones (FFmpeg's framerate filter). Both keep the clip's length.
        out->frames = std::max<int64_t>(1, std::llround(c.frames * av_q2d(fps) / av_q2d(c.fps)));
        if (pic) {
            if (f == "ChangeFPS")
                out->v = chain(c.v, {FilterStep("fps").Arg("fps", av::RatioText(fps))});
            else
                // The last frame is held on once more, for the new frames after it to blend
                // with, and the count is cut to the clip's length.
                out->v = chain(c.v, {FilterStep("tpad").Arg("stop", 1).Arg("stop_mode", "clone"),
                                     FilterStep("framerate").Arg("fps", av::RatioText(fps)),
                                     FilterStep("trim").Arg("end_frame", out->frames)});
        }
        return true;
    }

    // BlankClip(clip, length, width, height, pixel_type, fps, fps_denominator, audio_rate,
    // channels, sample_type, color, color_yuv): a clip of one colour (black unless given),
    // with silence. Its defaults are AviSynth's: 240 frames of 640x480 RGB32 at 24 a second,
    // mono sound at 44100 a second; or, when given a clip, that clip's. ColorBars(width,
    // height): SMPTE colour bars (FFmpeg's smptebars) at 29.97 frames a second for an hour,
    // with a 440 Hz tone in stereo at 48000 a second.
    bool generate(const Step& step, std::vector<Clip>& parts, bool video, bool audio, Clip* out) {
        const std::string& f = step.function;
        const int line = step.line;
        const bool bars = f == "ColorBars";
        if (f == "Version") {
            // Version(): ten seconds at 24 frames a second of 436x80 RGB24, white text on
            // blue naming this reader, without sound.
            *out = Clip();
            out->width = 436;
            out->height = 80;
            out->pixelFormat = AV_PIX_FMT_BGR24;
            out->fps = {24, 1};
            out->frames = 240;
            if (video) {
                FilterChain c;
                c.inputs.clear();
                c.steps = {FilterStep("color").Arg("color", "0x0000C0").Arg("size", "436x80").Arg("rate", 24),
                           FilterStep("trim").Arg("end_frame", int64_t(240)),
                           FilterStep("drawtext")
                               .Arg("text", "Reelbatch effects scripts")
                               .Arg("expansion", "none")
                               .Arg("font", "Arial")
                               .Arg("fontsize", 24)
                               .Arg("fontcolor", "white")
                               .Arg("x", "(w-text_w)/2")
                               .Arg("y", "(h-text_h)/2"),
                           FilterStep("format").Arg("pix_fmts", "bgr24")};
                c.outputs = {label()};
                out->v = c.outputs[0];
                description.chains.push_back(std::move(c));
            }
            return true;
        }
        const Clip* pattern = parts.empty() ? nullptr : &parts[0];
        const bool patterned = pattern && pattern->frames > 0;
        *out = Clip();
        const int64_t w = step.Number("width", patterned ? pattern->width : 640),
                      h = step.Number("height", patterned ? pattern->height : 480);
        const int64_t length =
            bars ? 107892 : int64_t(step.Number("length", patterned ? double(pattern->frames) : 240));
        if (w < 1 || h < 1 || w > 16384 || h > 16384)
            return fail(line, f + ": the size must be 1 to 16384 pixels each way");
        if (length < 1 || length > 10000000) return fail(line, f + ": length must be 1 to 10000000 frames");
        AVRational fps = bars ? AVRational{30000, 1001} : patterned ? pattern->fps : AVRational{24, 1};
        if (step.Has("fps")) {
            const double r = step.Number("fps");
            const double den = step.Number("fps_denominator", 1);
            if (!(r > 0 && den >= 1 && r / den <= 1000))
                return fail(line, f + ": fps must be more than 0 and at most 1000");
            fps = step.Has("fps_denominator") && r == std::floor(r) ? av_make_q(int(r), int(den))
                                                                    : av_d2q(r / den, 1000000);
        }
        // The picture's format: RGB32 unless another is named; YV12 needs an even size.
        const std::string type = step.Text("pixel_type", patterned ? "" : "RGB32");
        AVPixelFormat fmt = patterned && type.empty() && pattern->pixelFormat != AV_PIX_FMT_NONE
                                ? pattern->pixelFormat
                                : AV_PIX_FMT_BGRA;
        if (SameName(type, "RGB24"))
            fmt = AV_PIX_FMT_BGR24;
        else if (SameName(type, "YV12"))
            fmt = AV_PIX_FMT_YUV420P;
        else if (SameName(type, "YUY2"))
            fmt = AV_PIX_FMT_YUYV422;
        else if (SameName(type, "Y8"))
            fmt = AV_PIX_FMT_GRAY8;
        else if (!type.empty() && !SameName(type, "RGB32"))
            return fail(line, f + ": pixel_type must be RGB32, RGB24, YV12, YUY2 or Y8");
        if (!fitsFormat(step, fmt, w, h)) return false;
        out->width = int(w);
        out->height = int(h);
        out->pixelFormat = fmt;
        out->fps = fps;
        out->frames = length;
        const double seconds = length * av_q2d(av_inv_q(fps));
        int rate = bars ? 48000 : patterned && pattern->sampleRate > 0 ? pattern->sampleRate : 44100;
        int channels = bars ? 2 : patterned && pattern->sampleRate > 0 ? pattern->layout.Channels() : 1;
        rate = int(step.Number("audio_rate", rate));
        channels = int(step.Number("channels", channels));
        if (rate < 0 || rate > 384000) return fail(line, f + ": audio_rate must be 0 to 384000");
        if (channels < 0 || channels > 8) return fail(line, f + ": channels must be 0 to 8");
        if (video) {
            FilterChain c;
            c.inputs.clear();
            const std::string size = std::to_string(w) + "x" + std::to_string(h);
            if (bars) {
                c.steps.push_back(FilterStep("smptebars").Arg("size", size).Arg("rate", av::RatioText(fps)));
            } else {
                int64_t colour = int64_t(step.Number("color", 0));
                std::string text = colourText(colour);
                if (step.Has("color_yuv")) {
                    // $YYUUVV, taken to RGB by BT.601's limited range.
                    const unsigned v = unsigned(int64_t(step.Number("color_yuv")));
                    const double y = ((v >> 16) & 255) - 16.0, u = ((v >> 8) & 255) - 128.0,
                                 cr = (v & 255) - 128.0;
                    auto at = [](double x) { return int64_t(std::clamp(std::lround(x), 0L, 255L)); };
                    const int64_t r = at(1.164 * y + 1.596 * cr), g = at(1.164 * y - 0.392 * u - 0.813 * cr),
                                  b = at(1.164 * y + 2.017 * u);
                    text = colourText((r << 16) | (g << 8) | b);
                }
                c.steps.push_back(
                    FilterStep("color").Arg("color", text).Arg("size", size).Arg("rate", av::RatioText(fps)));
            }
            c.steps.push_back(FilterStep("trim").Arg("end_frame", length));
            c.steps.push_back(FilterStep("format").Arg("pix_fmts", av_get_pix_fmt_name(fmt)));
            c.outputs = {label()};
            out->v = c.outputs[0];
            description.chains.push_back(std::move(c));
        }
        if (rate > 0 && channels > 0) {
            out->sampleRate = rate;
            out->sampleFormat = AV_SAMPLE_FMT_S16;
            out->layout = av::ChannelLayout::Default(channels);
            out->soundSeconds = seconds;
            if (audio) {
                FilterChain c;
                c.inputs.clear();
                if (bars)
                    c.steps.push_back(FilterStep("sine").Arg("frequency", 440).Arg("sample_rate", rate));
                else
                    c.steps.push_back(FilterStep("anullsrc")
                                          .Arg("channel_layout", out->layout.Describe())
                                          .Arg("sample_rate", rate));
                if (bars)
                    c.steps.push_back(FilterStep("aformat").Arg("channel_layouts", out->layout.Describe()));
                c.steps.push_back(FilterStep("atrim").Arg("duration", av::SecondsText(seconds)));
                c.steps.push_back(FilterStep("aformat").Arg("sample_fmts", "s16"));
                c.outputs = {label()};
                out->a = c.outputs[0];
                description.chains.push_back(std::move(c));
            }
        }
        return true;
    }

    static bool soundEffect(const std::string& f) {
        for (const char* name :
             {"Amplify", "AmplifydB", "Normalize", "ResampleAudio", "SSRC", "ConvertToMono", "GetChannel",
              "GetLeftChannel", "GetRightChannel", "DelayAudio", "EnsureVBRMP3Sync"})
            if (f == name) return true;
        return false;
    }

    // A remix of the channels, each out channel a sum of the in channels with their gains.
    static FilterStep pan(const std::vector<std::vector<std::pair<int, double>>>& outs) {
        std::string remix = av::ChannelLayout::Default(int(outs.size())).Describe();
        for (size_t i = 0; i < outs.size(); ++i) {
            remix += "|c" + std::to_string(i) + "=";
            for (size_t k = 0; k < outs[i].size(); ++k)
                remix +=
                    (k ? "+" : "") + numberText(outs[i][k].second) + "*c" + std::to_string(outs[i][k].first);
        }
        return FilterStep("pan").Arg("args", remix);
    }

    // The highest sample of a clip's sound, as a part of full scale: the clip is opened on its
    // own and its sound read through once, holding nothing but the running peak.
    bool peak(const Step& step, double* out) {
        auto known = m_s.m_peaks.find(&step);
        if (known != m_s.m_peaks.end()) return *out = known->second, true;
        ScriptSource clip;
        clip.SetScratchFolder(m_s.m_scratchFolder);
        if (!clip.openClip(step.inputs[0], false, true, m_s.m_abort)) {
            if (error.empty()) error = clip.Error();
            return false;
        }
        av::FramePtr frame = av::MakeFrame();
        double highest = 0;
        for (;;) {
            bool video = false;
            const int e = clip.Read(frame.get(), &video);
            if (e == AVERROR_EOF) break;
            if (e < 0) return fail(step.line, "Normalize cannot read its clip's sound: " + av::ErrorText(e));
            if (!video) {
                const int count = frame->nb_samples * frame->ch_layout.nb_channels;
                const uint8_t* d = frame->data[0];
                for (int i = 0; i < count; ++i) {
                    double v = 0;
                    switch (static_cast<AVSampleFormat>(frame->format)) {
                    case AV_SAMPLE_FMT_U8:
                        v = (d[i] - 128) / 128.0;
                        break;
                    case AV_SAMPLE_FMT_S16:
                        v = reinterpret_cast<const int16_t*>(d)[i] / 32768.0;
                        break;
                    case AV_SAMPLE_FMT_S32:
                        v = reinterpret_cast<const int32_t*>(d)[i] / 2147483648.0;
                        break;
                    case AV_SAMPLE_FMT_FLT:
                        v = reinterpret_cast<const float*>(d)[i];
                        break;
                    case AV_SAMPLE_FMT_DBL:
                        v = reinterpret_cast<const double*>(d)[i];
                        break;
                    default:
                        break;
                    }
                    highest = std::max(highest, std::fabs(v));
                }
            }
            av_frame_unref(frame.get());
        }
        m_s.m_peaks[&step] = highest;
        *out = highest;
        return true;
    }

    // The sound effects; the picture passes as it is.
    bool sound(const Step& step, const Clip& c, bool audio, Clip* out) {
        const std::string& f = step.function;
        const int line = step.line;
        *out = c;
        if (f == "EnsureVBRMP3Sync") return true; // the sound is decoded with its times here
        if (c.a.empty() && !audio) return true;
        if (c.a.empty()) return fail(line, f + " is given a clip without sound");
        const int channels = c.layout.Channels();
        std::vector<FilterStep> steps;
        if (f == "Amplify" || f == "AmplifydB") {
            // Amplify(amount1, amount2, ...): a factor for each channel in turn, the last one
            // for the channels beyond the list and those beyond the channels unused;
            // AmplifydB's in decibels.
            std::vector<double> amounts;
            for (int i = 1; i <= kMaxListed; ++i) {
                const std::string name = "amount" + std::to_string(i);
                if (!step.Has(name)) continue;
                const double a = step.Number(name);
                amounts.push_back(f == "AmplifydB" ? std::pow(10.0, a / 20) : a);
            }
            for (double a : amounts)
                if (!std::isfinite(a) || std::fabs(a) > 1e6)
                    return fail(line, f + ": the amount is too large");
            bool same = true;
            for (int ch = 0; ch < channels && ch < int(amounts.size()); ++ch)
                same = same && amounts[ch] == amounts[0];
            if (same) {
                steps.push_back(
                    FilterStep("volume").Arg("volume", numberText(amounts[0])).Arg("precision", "float"));
            } else {
                std::vector<std::vector<std::pair<int, double>>> outs;
                for (int ch = 0; ch < channels; ++ch)
                    outs.push_back({{ch, amounts[std::min<size_t>(ch, amounts.size() - 1)]}});
                steps.push_back(pan(outs));
            }
        } else if (f == "Normalize") {
            // Normalize(volume): the sound amplified so that its highest sample reaches
            // `volume` of full scale. The highest sample is found before the graph runs, by
            // reading the clip's sound through on its own once (see peak()).
            const double volume = step.Number("volume", 1.0);
            if (!(volume > 0 && volume <= 100)) return fail(line, "Normalize: volume must be more than 0");
            if (step.Number("show") != 0) return fail(line, "Normalize's show is not done here");
            double highest = 0;
            if (!peak(step, &highest)) return false;
            // Silence stays silent.
            const double gain = highest > 1e-9 ? volume / highest : 1.0;
            steps.push_back(FilterStep("volume").Arg("volume", numberText(gain)).Arg("precision", "float"));
        } else if (f == "ResampleAudio" || f == "SSRC") {
            // ResampleAudio(new_rate_numerator, new_rate_denominator) and SSRC(samplerate):
            // FFmpeg's resampler at its best filter for both.
            double rate = f == "SSRC" ? step.Number("samplerate") : step.Number("new_rate_numerator");
            if (f == "ResampleAudio") {
                const double den = step.Number("new_rate_denominator", 1);
                if (!(den > 0)) return fail(line, "ResampleAudio: new_rate_denominator must be more than 0");
                rate = std::round(rate / den);
            }
            if (!(rate >= 1000 && rate <= 384000)) return fail(line, f + ": the rate must be 1000 to 384000");
            steps.push_back(FilterStep("aresample")
                                .Arg("sample_rate", int64_t(rate))
                                .Arg("filter_size", 64)
                                .Arg("cutoff", numberText(0.97)));
            out->sampleRate = int(rate);
        } else if (f == "ConvertToMono") {
            // All channels mixed in equal parts.
            std::vector<std::pair<int, double>> all;
            for (int ch = 0; ch < channels; ++ch)
                all.push_back({ch, 1.0 / channels});
            steps.push_back(pan({all}));
            out->layout = av::ChannelLayout::Default(1);
        } else if (f == "GetChannel" || f == "GetLeftChannel" || f == "GetRightChannel") {
            // GetChannel(ch1, ch2, ...): the channels by their numbers from 1, in that order;
            // GetLeftChannel is the first, GetRightChannel the second.
            std::vector<int64_t> list = {f == "GetRightChannel" ? 2 : 1};
            if (f == "GetChannel") list = listed(step, "ch");
            if (list.size() > 8) return fail(line, "GetChannel takes at most 8 channels");
            std::vector<std::vector<std::pair<int, double>>> outs;
            for (int64_t ch : list) {
                if (ch < 1 || ch > channels)
                    return fail(line, f + ": channel " + std::to_string(ch) + " is not among the sound's " +
                                          std::to_string(channels));
                outs.push_back({{int(ch - 1), 1.0}});
            }
            steps.push_back(pan(outs));
            out->layout = av::ChannelLayout::Default(int(outs.size()));
        } else if (f == "DelayAudio") {
            // DelayAudio(seconds): the sound starts later by that much, with silence before it;
            // a negative delay cuts that much off its start.
            const double seconds = step.Number("seconds");
            if (!(std::fabs(seconds) <= 3600)) return fail(line, "DelayAudio: at most an hour either way");
            if (seconds > 0)
                steps.push_back(FilterStep("adelay").Arg("delays", numberText(seconds * 1000)).Arg("all", 1));
            if (seconds < 0) {
                steps.push_back(FilterStep("atrim").Arg("start", av::SecondsText(-seconds)));
                steps.push_back(FilterStep("asetpts").Arg("expr", "PTS-STARTPTS"));
            }
            out->soundSeconds = std::max(0.0, c.soundSeconds + seconds);
        }
        if (audio && !c.a.empty()) out->a = chain(c.a, std::move(steps));
        return true;
    }

    // MergeChannels(clip1, clip2, ...) puts the clips' channels together, the first clip's
    // first; MixAudio(clip1, clip2, clip1_factor, clip2_factor) adds the two sounds with
    // their factors (a half each, unless given; clip2_factor is 1 - clip1_factor unless
    // given). Both take the first clip's picture, rate and length: the others are resampled
    // to its rate, and cut or made longer with silence to its length.
    bool mix(const Step& step, std::vector<Clip>& parts, bool audio, Clip* out) {
        const bool merge = step.function == "MergeChannels";
        const Clip& first = parts[0];
        *out = first;
        if (!audio) return true;
        int channels = 0;
        for (const Clip& p : parts) {
            if (p.a.empty()) return fail(step.line, step.function + " is given a clip without sound");
            channels += p.layout.Channels();
        }
        if (!merge && parts[1].layout.Channels() != first.layout.Channels())
            return fail(step.line, "MixAudio: the clips' channels differ (" +
                                       std::to_string(first.layout.Channels()) + " and " +
                                       std::to_string(parts[1].layout.Channels()) + ")");
        if (merge && channels > 8) return fail(step.line, "MergeChannels makes more than 8 channels");
        const double length = first.Seconds();
        const double f1 = step.Number("clip1_factor", 0.5), f2 = step.Number("clip2_factor", 1 - f1);
        FilterChain joined;
        joined.inputs.clear();
        for (size_t i = 0; i < parts.size(); ++i) {
            const Clip& p = parts[i];
            std::vector<FilterStep> steps;
            steps.push_back(FilterStep("aresample").Arg("sample_rate", first.sampleRate));
            steps.push_back(FilterStep("aformat").Arg("sample_fmts", "fltp"));
            if (!merge)
                steps.push_back(
                    FilterStep("volume").Arg("volume", numberText(i ? f2 : f1)).Arg("precision", "float"));
            steps.push_back(FilterStep("apad"));
            steps.push_back(FilterStep("atrim").Arg("duration", av::SecondsText(length)));
            joined.inputs.push_back(chain(p.a, std::move(steps)));
        }
        if (merge) {
            // Each channel placed by name in the usual layout of that many channels.
            const av::ChannelLayout layout = av::ChannelLayout::Default(channels);
            std::string map;
            int to = 0;
            for (size_t i = 0; i < parts.size(); ++i)
                for (int k = 0; k < parts[i].layout.Channels(); ++k, ++to) {
                    char name[32] = {};
                    av_channel_name(name, sizeof name,
                                    av_channel_layout_channel_from_index(&layout.get(), to));
                    map +=
                        (map.empty() ? "" : "|") + std::to_string(i) + "." + std::to_string(k) + "-" + name;
                }
            joined.steps = {FilterStep("join")
                                .Arg("inputs", int64_t(parts.size()))
                                .Arg("channel_layout", layout.Describe())
                                .Arg("map", map)};
        } else
            joined.steps = {FilterStep("amix").Arg("inputs", 2).Arg("normalize", 0).Arg("duration", "first")};
        joined.outputs = {label()};
        out->a = joined.outputs[0];
        description.chains.push_back(std::move(joined));
        out->sampleFormat = AV_SAMPLE_FMT_FLTP;
        if (merge) out->layout = av::ChannelLayout::Default(channels);
        out->soundSeconds = length;
        return true;
    }

    static bool pictureEffect(const std::string& f) {
        const auto ends = [&](const char* tail) {
            const size_t n = std::char_traits<char>::length(tail);
            return f.size() > n && f.compare(f.size() - n, n, tail) == 0;
        };
        return ends("Resize") || f.rfind("ConvertTo", 0) == 0 || f == "Greyscale" || f == "Grayscale" ||
               f == "Invert" || f == "Tweak" || f == "Levels" || f == "RGBAdjust" || f == "ColorYUV";
    }

    static bool isRgb(AVPixelFormat fmt) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(fmt);
        return d && (d->flags & AV_PIX_FMT_FLAG_RGB);
    }

    // Whether a size fits a format's chroma: 4:2:0 needs both even, 4:2:2 an even width.
    bool fitsFormat(const Step& step, AVPixelFormat fmt, int64_t w, int64_t h) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(fmt);
        if (!d) return true;
        const int64_t xs = int64_t(1) << d->log2_chroma_w, ys = int64_t(1) << d->log2_chroma_h;
        if (w % xs || h % ys)
            return fail(step.line, step.function + ": a " + std::to_string(w) + "x" + std::to_string(h) +
                                       " picture does not fit " + av_get_pix_fmt_name(fmt) + ", whose " +
                                       (w % xs ? "width" : "height") + " must be a multiple of " +
                                       std::to_string(w % xs ? xs : ys));
        return true;
    }

    // A colour matrix as AviSynth names it: Rec601 (the default), Rec709, PC.601, PC.709.
    bool matrix(const Step& step, std::string* colours, bool* full) {
        const std::string m = step.Text("matrix", "Rec601");
        *full = SameName(m, "PC.601") || SameName(m, "PC.709");
        if (SameName(m, "Rec601") || SameName(m, "PC.601"))
            *colours = "bt601";
        else if (SameName(m, "Rec709") || SameName(m, "PC.709"))
            *colours = "bt709";
        else
            return fail(step.line, step.function + ": the matrix must be Rec601, Rec709, PC.601 or PC.709");
        return true;
    }

    // The picture effects: the resizers, the format changes and the colour adjustments.
    // Those that work on YUV's luma and chroma refuse an RGB picture, and RGBAdjust a YUV one,
    // as AviSynth does.
    bool picture(const Step& step, const Clip& c, bool video, Clip* out) {
        const std::string& f = step.function;
        const int line = step.line;
        *out = c;
        std::vector<FilterStep> steps;
        const bool rgb = isRgb(c.pixelFormat);
        auto needYuv = [&] {
            return rgb ? fail(line, f + " needs a YUV picture, and is given RGB: convert it first") : true;
        };
        if (f.size() > 6 && f.compare(f.size() - 6, 6, "Resize") == 0) {
            // Resize(target_width, target_height, src_left, src_top, src_width, src_height): the
            // part is given as Crop's numbers are, a width or height of 0 or less counting from
            // the right or bottom edge; it is cut on whole pixels.
            const int64_t w = step.Number("target_width"), h = step.Number("target_height");
            if (w < 1 || h < 1 || w > 16384 || h > 16384)
                return fail(line, f + ": the size must be 1 to 16384 pixels each way");
            if (!fitsFormat(step, c.pixelFormat, w, h)) return false;
            const int64_t left = std::llround(step.Number("src_left")),
                          top = std::llround(step.Number("src_top"));
            int64_t sw = std::llround(step.Number("src_width")), sh = std::llround(step.Number("src_height"));
            if (sw <= 0) sw = c.width - left + sw;
            if (sh <= 0) sh = c.height - top + sh;
            if (left < 0 || top < 0 || sw <= 0 || sh <= 0 || left + sw > c.width || top + sh > c.height)
                return fail(line, f + ": the part to resize does not fit in the " + std::to_string(c.width) +
                                      "x" + std::to_string(c.height) + " picture");
            if (left || top || sw != c.width || sh != c.height)
                steps.push_back(FilterStep("crop").Arg("w", sw).Arg("h", sh).Arg("x", left).Arg("y", top).Arg(
                    "exact", 1));
            // FFmpeg's scaler has each kernel: bicubic's b and c are its two parameters,
            // Lanczos's taps its first, Gauss's p a tenth of its exponent. Spline16 and
            // Spline36 both become its spline.
            FilterStep scale("scale");
            scale.Arg("w", w).Arg("h", h);
            std::string flags;
            if (f == "PointResize") flags = "neighbor";
            if (f == "BilinearResize") flags = "bilinear";
            if (f == "BicubicResize") {
                flags = "bicubic";
                scale.Arg("param0", numberText(step.Number("b", 1.0 / 3)))
                    .Arg("param1", numberText(step.Number("c", 1.0 / 3)));
            }
            if (f == "LanczosResize" || f == "Lanczos4Resize") {
                const int64_t taps = f == "Lanczos4Resize" ? 4 : int64_t(step.Number("taps", 3));
                if (taps < 1 || taps > 100) return fail(line, f + ": taps must be 1 to 100");
                flags = "lanczos";
                scale.Arg("param0", taps);
            }
            if (f == "Spline16Resize" || f == "Spline36Resize") flags = "spline";
            if (f == "GaussResize") {
                const double p = step.Number("p", 30);
                if (!(p >= 1 && p <= 100)) return fail(line, "GaussResize: p must be 1 to 100");
                flags = "gauss";
                scale.Arg("param0", numberText(p / 10));
            }
            scale.Arg("flags", flags + "+accurate_rnd+full_chroma_int");
            steps.push_back(std::move(scale));
            out->width = int(w);
            out->height = int(h);
        } else if (f.rfind("ConvertTo", 0) == 0) {
            // The format changes; RGB32 is AviSynth's BGRA, YUY2 packed 4:2:2, Y8 luma alone.
            AVPixelFormat fmt = AV_PIX_FMT_YUV420P;
            if (f == "ConvertToRGB24") fmt = AV_PIX_FMT_BGR24;
            if (f == "ConvertToRGB32") fmt = AV_PIX_FMT_BGRA;
            if (f == "ConvertToYUY2") fmt = AV_PIX_FMT_YUYV422;
            if (f == "ConvertToY8") {
                // The luma alone; the planes of chroma stay, neutral, so that an encoder takes
                // the luma as it is rather than as a grey picture of full range.
                if (rgb) steps.push_back(FilterStep("format").Arg("pix_fmts", "yuv444p"));
                steps.push_back(FilterStep("lutyuv").Arg("u", "128").Arg("v", "128"));
                if (rgb) out->pixelFormat = AV_PIX_FMT_YUV444P;
                if (video && !c.v.empty()) out->v = chain(c.v, std::move(steps));
                return true;
            }
            if (f != "ConvertToRGB24" && f != "ConvertToRGB32" && f != "ConvertToYV12" &&
                f != "ConvertToYUY2" && f != "ConvertToY8")
                return fail(line, "unknown function " + f);
            if (!fitsFormat(step, fmt, c.width, c.height)) return false;
            std::string colours;
            bool full = false;
            if (!matrix(step, &colours, &full)) return false;
            FilterStep scale("scale");
            if (isRgb(fmt) && !rgb)
                scale.Arg("in_color_matrix", colours).Arg("in_range", full ? "full" : "limited");
            if (!isRgb(fmt) && rgb)
                scale.Arg("out_color_matrix", colours).Arg("out_range", full ? "full" : "limited");
            scale.Arg("flags", "bicubic+accurate_rnd+full_chroma_int");
            if (fmt != c.pixelFormat) {
                steps.push_back(std::move(scale));
                steps.push_back(FilterStep("format").Arg("pix_fmts", av_get_pix_fmt_name(fmt)));
            }
            out->pixelFormat = fmt;
        } else if (f == "Greyscale" || f == "Grayscale") {
            // YUV keeps its luma with the chroma made neutral; RGB takes the luma of the
            // matrix in all three channels.
            if (!rgb) {
                steps.push_back(FilterStep("lutyuv").Arg("u", "128").Arg("v", "128"));
            } else {
                std::string colours;
                bool full = false;
                if (!matrix(step, &colours, &full)) return false;
                const double kr = colours == "bt709" ? 0.2126 : 0.299,
                             kb = colours == "bt709" ? 0.0722 : 0.114, kg = 1 - kr - kb;
                FilterStep mix("colorchannelmixer");
                for (const char* ch : {"r", "g", "b"})
                    mix.Arg(std::string(ch) + "r", numberText(kr))
                        .Arg(std::string(ch) + "g", numberText(kg))
                        .Arg(std::string(ch) + "b", numberText(kb));
                steps.push_back(std::move(mix));
            }
        } else if (f == "Invert") {
            // Invert(channels): each channel named is turned to 255 less it; all of them
            // unless named.
            const std::string channels = step.Text("channels", rgb ? "RGBA" : "YUVA");
            FilterStep lut(rgb ? "lutrgb" : "lutyuv");
            for (char ch : channels) {
                const char k = char(std::tolower(static_cast<unsigned char>(ch)));
                if (std::string(rgb ? "rgba" : "yuva").find(k) == std::string::npos)
                    return fail(line, "Invert: the channels of this picture are " +
                                          std::string(rgb ? "R, G, B and A" : "Y, U, V and A"));
                lut.Arg(std::string(1, k), "255-val");
            }
            steps.push_back(std::move(lut));
        } else if (f == "Tweak") {
            // Tweak(hue, sat, bright, cont, coring): the chroma turned by hue degrees and
            // scaled by sat (FFmpeg's hue filter); the luma (Y - 16) * cont + 16 + bright,
            // held within 16 to 235 with coring, which is on unless turned off.
            if (!needYuv()) return false;
            const double hue = step.Number("hue", 0), sat = step.Number("sat", 1),
                         bright = step.Number("bright", 0), cont = step.Number("cont", 1);
            if (!(sat >= 0 && sat <= 10)) return fail(line, "Tweak: sat must be 0 to 10");
            if (!(cont >= 0 && cont <= 10)) return fail(line, "Tweak: cont must be 0 to 10");
            if (hue != 0 || sat != 1)
                steps.push_back(FilterStep("hue").Arg("h", numberText(hue)).Arg("s", numberText(sat)));
            const bool coring = step.Number("coring", 1) != 0;
            if (bright != 0 || cont != 1 || coring) {
                const std::string y = "(val-16)*" + numberText(cont) + "+16+" + numberText(bright);
                steps.push_back(FilterStep("lutyuv").Arg("y", coring ? "clip(" + y + ",16,235)"
                                                                     : "clip(" + y + ",0,255)"));
            }
        } else if (f == "Levels") {
            return levels(step, c, video, out);
        } else if (f == "RGBAdjust") {
            // RGBAdjust(r, g, b, a, rb, gb, bb, ab, rg, gg, bg, ag): each channel multiplied,
            // then the bias added, then the gamma: 255 * ((x * mult + bias) / 255) ^ (1 / gamma).
            if (!rgb) return fail(line, "RGBAdjust needs an RGB picture: ConvertToRGB32 first");
            if (step.Number("analyze") != 0) return fail(line, "RGBAdjust's analyze is not done here");
            FilterStep lut("lutrgb");
            const char* names[4] = {"r", "g", "b", "a"};
            for (const char* ch : names) {
                const std::string n = ch;
                const double mult = step.Number(n, 1), bias = step.Number(n + "b", 0),
                             gamma = step.Number(n + "g", 1);
                if (!(gamma > 0)) return fail(line, "RGBAdjust: the gammas must be more than 0");
                if (mult == 1 && bias == 0 && gamma == 1) continue;
                lut.Arg(n, "clip(255*pow(clip((val*" + numberText(mult) + "+" + numberText(bias) +
                               ")/255,0,1),1/" + numberText(gamma) + "),0,255)");
            }
            if (!lut.args.empty()) steps.push_back(std::move(lut));
        } else if (f == "ColorYUV") {
            return colorYuv(step, c, video, out);
        }
        if (video && !c.v.empty()) out->v = chain(c.v, std::move(steps));
        return true;
    }

    // Levels(input_low, gamma, input_high, output_low, output_high, coring): each value
    // taken from the input range to the output range through the gamma:
    //   out = ((in - input_low) / (input_high - input_low)) ^ (1 / gamma) * (output_high -
    //   output_low) + output_low.
    // On YUV it is the luma's; the chroma is scaled about 128 by the ratio of the ranges.
    // With coring (on unless turned off) the luma's 16 to 235 is taken as 0 to 255 for it, and
    // back after. On RGB it is every channel's.
    bool levels(const Step& step, const Clip& c, bool video, Clip* out) {
        const int line = step.line;
        const double il = step.Number("input_low"), gamma = step.Number("gamma"),
                     ih = step.Number("input_high"), ol = step.Number("output_low"),
                     oh = step.Number("output_high");
        if (!(gamma > 0)) return fail(line, "Levels: gamma must be more than 0");
        if (il == ih) return fail(line, "Levels: input_low and input_high must differ");
        const bool coring = step.Number("coring", 1) != 0;
        const std::string level = "pow(clip((X-" + numberText(il) + ")/" + numberText(ih - il) + ",0,1),1/" +
                                  numberText(gamma) + ")*" + numberText(oh - ol) + "+" + numberText(ol);
        auto with = [&](const std::string& x) {
            std::string e = level;
            for (size_t at; (at = e.find('X')) != std::string::npos;)
                e.replace(at, 1, x);
            return e;
        };
        *out = c;
        FilterStep lut(isRgb(c.pixelFormat) ? "lutrgb" : "lutyuv");
        if (isRgb(c.pixelFormat)) {
            for (const char* ch : {"r", "g", "b"})
                lut.Arg(ch, "clip(" + with("val") + ",0,255)");
        } else {
            if (coring)
                lut.Arg("y", "clip((" + with("clip((val-16)*255/219,0,255)") + ")*219/255+16,16,235)");
            else
                lut.Arg("y", "clip(" + with("val") + ",0,255)");
            const std::string ratio = numberText((oh - ol) / (ih - il));
            lut.Arg("u", "clip((val-128)*" + ratio + "+128,0,255)")
                .Arg("v", "clip((val-128)*" + ratio + "+128,0,255)");
        }
        if (video && !c.v.empty()) out->v = chain(c.v, {lut});
        return true;
    }

    // ColorYUV(gain_y, off_y, gamma_y, cont_y, and the same for u and v, levels): AviSynth's
    // units, 256 being a gain or contrast of one more: each value x of a plane becomes
    //   x * (256 + gain) / 256, then (x - 128) * (256 + cont) / 256 + 128, then + off,
    // then for the luma 255 * (x / 255) ^ (256 / (256 + gamma)) when a gamma is given.
    // levels "TV->PC" stretches the luma's 16-235 and the chroma's 16-240 to 0-255,
    // "PC->TV" squeezes them back.
    bool colorYuv(const Step& step, const Clip& c, bool video, Clip* out) {
        const int line = step.line;
        if (isRgb(c.pixelFormat)) return fail(line, "ColorYUV needs a YUV picture, and is given RGB");
        for (const char* flag : {"showyuv", "analyze", "autowhite", "autogain"})
            if (step.Number(flag) != 0)
                return fail(line, std::string("ColorYUV's ") + flag + " is not done here");
        const std::string levels = step.Text("levels");
        if (!levels.empty() && !SameName(levels, "TV->PC") && !SameName(levels, "PC->TV"))
            return fail(line, "ColorYUV: levels must be \"TV->PC\" or \"PC->TV\"");
        FilterStep lut("lutyuv");
        for (const char* plane : {"y", "u", "v"}) {
            const std::string p = plane;
            const double gain = step.Number("gain_" + p), off = step.Number("off_" + p),
                         gamma = step.Number("gamma_" + p), cont = step.Number("cont_" + p);
            if (gain <= -256 || cont <= -256 || gamma <= -256)
                return fail(line, "ColorYUV: gains, contrasts and gammas must be more than -256");
            std::string x = "val";
            if (gain != 0) x = "(" + x + ")*" + numberText((256 + gain) / 256);
            if (cont != 0) x = "((" + x + ")-128)*" + numberText((256 + cont) / 256) + "+128";
            if (off != 0) x = "(" + x + ")+" + numberText(off);
            if (p == "y" && gamma != 0)
                x = "255*pow(clip((" + x + ")/255,0,1)," + numberText(256 / (256 + gamma)) + ")";
            if (SameName(levels, "TV->PC"))
                x = p == "y" ? "((" + x + ")-16)*255/219" : "((" + x + ")-128)*255/224+128";
            if (SameName(levels, "PC->TV"))
                x = p == "y" ? "(" + x + ")*219/255+16" : "((" + x + ")-128)*224/255+128";
            if (x != "val") lut.Arg(p, "clip(" + x + ",0,255)");
        }
        *out = c;
        if (video && !c.v.empty() && !lut.args.empty()) out->v = chain(c.v, {lut});
        return true;
    }

    // StackHorizontal(clip1, clip2, ...) sets the pictures side by side, StackVertical one
    // above the other; they must match in height (or width), and are given the first one's
    // format and rate. The result is as long as the longest, the others holding their last
    // picture, and has the first one's sound.
    bool stack(const Step& step, std::vector<Clip>& parts, bool video, Clip* out) {
        const bool across = step.function == "StackHorizontal";
        const Clip& first = parts[0];
        *out = first;
        int64_t total = 0;
        for (const Clip& p : parts) {
            if (p.frames <= 0 || (video && p.v.empty()))
                return fail(step.line, step.function + " is given a clip without a picture");
            if ((across ? p.height : p.width) != (across ? first.height : first.width))
                return fail(step.line, step.function + ": the pictures' " + (across ? "heights" : "widths") +
                                           " differ (" + std::to_string(across ? first.height : first.width) +
                                           " and " + std::to_string(across ? p.height : p.width) + ")");
            total += across ? p.width : p.height;
            out->frames =
                std::max(out->frames, p.frames * av_q2d(first.fps) / av_q2d(p.fps) + 0.5 > 0
                                          ? int64_t(p.frames * av_q2d(first.fps) / av_q2d(p.fps) + 0.5)
                                          : 0);
        }
        if (total > 16384)
            return fail(step.line, step.function + " makes the picture larger than 16384 pixels");
        (across ? out->width : out->height) = int(total);
        if (!video) return true;
        FilterChain joined;
        joined.inputs.clear();
        for (size_t i = 0; i < parts.size(); ++i) {
            const Clip& p = parts[i];
            std::vector<FilterStep> steps;
            if (i) {
                if (av_cmp_q(p.fps, first.fps) != 0)
                    steps.push_back(FilterStep("fps").Arg("fps", av::RatioText(first.fps)));
                if (p.pixelFormat != first.pixelFormat)
                    steps.push_back(
                        FilterStep("format").Arg("pix_fmts", av_get_pix_fmt_name(first.pixelFormat)));
            }
            // The shorter clips hold their last picture to the longest's end.
            const int64_t frames = int64_t(p.frames * av_q2d(first.fps) / av_q2d(p.fps) + 0.5);
            if (frames < out->frames)
                steps.push_back(
                    FilterStep("tpad").Arg("stop", out->frames - frames).Arg("stop_mode", "clone"));
            joined.inputs.push_back(chain(p.v, std::move(steps)));
        }
        joined.steps = {FilterStep(across ? "hstack" : "vstack").Arg("inputs", int64_t(parts.size()))};
        joined.outputs = {label()};
        out->v = joined.outputs[0];
        description.chains.push_back(std::move(joined));
        return true;
    }

    // Blur(amount, amountV): a 3x3 kernel, separable, whose middle weight is 2^-amount and
    // whose two side weights share the rest: 1.0 gives (1/4, 1/2, 1/4), 1.58 about
    // (1/3, 1/3, 1/3), 0 leaves the picture as it is and a negative amount sharpens.
    // Sharpen(amount) is Blur(-amount). amountV, when given, is the vertical amount.
    bool blur(const Step& step, const Clip& c, Clip* out, bool video) {
        const bool sharpen = step.function == "Sharpen";
        const double lo = sharpen ? -1.58 : -1.0, hi = sharpen ? 1.0 : 1.58;
        double h = step.Number("amount"), vert = step.Has("amountV") ? step.Number("amountV") : h;
        for (double a : {h, vert})
            if (!(a >= lo - 1e-9 && a <= hi + 1e-9))
                return fail(step.line, step.function + "'s amount must lie between " + numberText(lo) +
                                           " and " + numberText(hi));
        if (sharpen) h = -h, vert = -vert;
        auto kernel = [](double a) {
            const double mid = std::pow(2.0, -a);
            return std::array<double, 3>{(1 - mid) / 2, mid, (1 - mid) / 2};
        };
        const auto kh = kernel(h), kv = kernel(vert);
        constexpr double kScale = 65536;
        std::string matrix;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                matrix += (matrix.empty() ? "" : " ") + std::to_string(std::llround(kv[i] * kh[j] * kScale));
        FilterStep conv("convolution");
        for (const char* plane : {"0", "1", "2", "3"})
            conv.Arg(std::string(plane) + "m", matrix)
                .Arg(std::string(plane) + "rdiv", numberText(1 / kScale));
        *out = c;
        if (video && !c.v.empty()) out->v = chain(c.v, {conv});
        return true;
    }

    // FadeIn(num_frames, color, fps) fades from the colour (black unless given) over
    // num_frames frames, and the sound from silence with it; like AviSynth it adds one frame
    // of the colour before the first (FadeIn0 none, FadeIn2 two), so the clip grows by that
    // frame. FadeOut does the same at the end. A fade longer than the clip fades the whole
    // clip: the editor's 100 frames are longer than many a short clip. fps is the rate for a
    // clip without a picture (24 unless given).
    bool fade(const Step& step, const Clip& c, Clip* out, bool video, bool audio) {
        const std::string& f = step.function;
        const bool in = f.rfind("FadeIn", 0) == 0;
        const int extra = f.back() == '0' ? 0 : f.back() == '2' ? 2 : 1;
        const double rate = step.Number("fps", 24.0);
        constexpr double kFastest = 1000;
        if (c.v.empty() && !(rate > 0 && rate <= kFastest))
            return fail(step.line, f + ": fps must be more than 0 and at most " + numberText(kFastest));
        const AVRational fps = !c.v.empty() ? c.fps : av_d2q(rate, 100000);
        const int64_t frames = !c.v.empty() ? c.frames : std::llround(c.soundSeconds * av_q2d(fps));
        if (step.Number("num_frames") < 0) return fail(step.line, f + " takes no negative number of frames");
        const int64_t n = std::min<int64_t>(int64_t(step.Number("num_frames")), frames);
        const std::string colour = colourText(int64_t(step.Number("color", 0)));
        const int64_t length = std::max<int64_t>(1, n + extra); // frames from the colour to the clip
        const double frame = av_q2d(av_inv_q(fps));
        *out = c;
        if (video && !c.v.empty()) {
            FilterStep pad("tpad");
            pad.Arg(in ? "start" : "stop", extra).Arg("color", colour);
            FilterStep fadeStep("fade");
            fadeStep.Arg("type", in ? "in" : "out")
                .Arg("start_frame", in ? int64_t(0) : frames + extra - length)
                .Arg("nb_frames", length)
                .Arg("color", colour);
            std::vector<FilterStep> steps;
            if (extra) steps.push_back(std::move(pad));
            steps.push_back(std::move(fadeStep));
            out->v = chain(c.v, std::move(steps));
            out->frames = frames + extra;
        }
        if (audio && !c.a.empty()) {
            std::vector<FilterStep> steps;
            const double total = (c.v.empty() ? frames * frame : c.Seconds());
            if (extra && in)
                steps.push_back(
                    FilterStep("adelay").Arg("delays", numberText(extra * frame * 1000)).Arg("all", 1));
            if (extra && !in)
                steps.push_back(FilterStep("apad").Arg("pad_dur", av::SecondsText(extra * frame)));
            steps.push_back(
                FilterStep("afade")
                    .Arg("type", in ? "in" : "out")
                    .Arg("start_time", av::SecondsText(in ? 0.0 : total + extra * frame - length * frame))
                    .Arg("duration", av::SecondsText(length * frame)));
            out->a = chain(c.a, std::move(steps));
            out->soundSeconds = c.soundSeconds + extra * frame;
        }
        return true;
    }

    // Subtitle(text, x, y, first_frame, last_frame, font, size, text_color, halo_color,
    // align): AviSynth's defaults are kept: Arial, 18 pixels, yellow ($FFFF00) with a black
    // halo, on every frame, placed with its baseline's left end at (8, size) so that it sits
    // in the top left corner. align picks which point of the text (x, y) is, as on a number
    // pad: 7 8 9 its top, 4 5 6 its baseline, 1 2 3 its bottom; left, centre, right.
    bool subtitle(const Step& step, const Clip& c, Clip* out, bool video) {
        const double size = step.Number("size", 18);
        if (!(size > 0)) return fail(step.line, "Subtitle's size must be more than 0");
        const int64_t first = step.Number("first_frame", 0);
        int64_t last = step.Has("last_frame") ? int64_t(step.Number("last_frame")) : c.frames - 1;
        if (first < 0 || last < first)
            return fail(step.line, "Subtitle's frames " + std::to_string(first) + " to " +
                                       std::to_string(last) + " are not a range");
        const int align = step.Has("align") ? int(step.Number("align")) : 4;
        if (align < 1 || align > 9) return fail(step.line, "Subtitle's align must be 1 to 9");
        const std::string x = numberText(step.Number("x", 8)), y = numberText(step.Number("y", size));
        const int column = (align - 1) % 3, row = (align - 1) / 3; // row 0 bottom, 1 baseline, 2 top
        const std::string xExpr = column == 0 ? x : column == 1 ? x + "-text_w/2" : x + "-text_w";
        const std::string yExpr = row == 2 ? y : row == 1 ? y + "-ascent" : y + "-text_h";
        FilterStep text("drawtext");
        text.Arg("text", step.Text("text"))
            .Arg("expansion", "none")
            .Arg("font", step.Text("font", "Arial"))
            .Arg("fontsize", numberText(size))
            .Arg("fontcolor", colourText(int64_t(step.Number("text_color", 0xFFFF00))))
            .Arg("bordercolor", colourText(int64_t(step.Number("halo_color", 0))))
            .Arg("borderw", 1)
            .Arg("x", xExpr)
            .Arg("y", yExpr)
            .Arg("enable", "between(n," + std::to_string(first) + "," + std::to_string(last) + ")");
        *out = c;
        if (video && !c.v.empty()) out->v = chain(c.v, {text});
        return true;
    }

    ScriptSource& m_s;
    std::set<const Step*> m_built;
    int m_next = 0;
};

ScriptSource::ScriptSource() = default;
ScriptSource::~ScriptSource() = default;

bool ScriptSource::Open(const std::string& path, const std::atomic<bool>* abort) {
    m_path = path;
    m_abort = abort;
    m_plan = PlanScriptFile(path);
    if (!m_plan.Ok()) {
        m_error = m_plan.error;
        return false;
    }
    m_root = m_plan.result;
    return build();
}

bool ScriptSource::openClip(const StepPtr& clip, bool video, bool audio, const std::atomic<bool>* abort) {
    m_abort = abort;
    m_root = clip;
    m_want[0] = video;
    m_want[1] = audio;
    return build();
}

bool ScriptSource::build() {
    m_error.clear();
    m_inputs.clear();
    m_graphInputs.clear();
    m_graph.reset();
    m_videoOut = m_audioOut = -1;
    m_outEnded[0] = m_outEnded[1] = false;
    m_outTime[0] = m_outTime[1] = 0;
    Builder b(*this);
    m_result = std::make_unique<Clip>();
    Clip& result = *m_result;
    if (!b.Build(m_root, m_want[0], m_want[1], &result)) {
        m_error = b.error;
        return false;
    }
    m_graph = std::make_unique<FilterGraph>(0);
    for (size_t i = 0; i < m_graphInputs.size(); ++i) {
        const Feed& f = m_graphInputs[i];
        const std::string name = "in" + std::to_string(i);
        if (f.reversal && f.kind == 0)
            m_graph->AddVideoInput(name, f.reversal->videoFormat);
        else if (f.reversal)
            m_graph->AddAudioInput(name, f.reversal->audioFormat);
        else if (f.kind == 0)
            m_graph->AddVideoInput(name, f.file->decoder[0].VideoFormat());
        else
            m_graph->AddAudioInput(name, f.file->decoder[1].AudioFormat());
    }
    FilterDescription d = b.description;
    // The result's ends: a chain without filters names each output after the clip's label.
    auto end = [&](const std::string& from, const char* name, bool video) {
        FilterChain c;
        c.inputs = {from};
        if (video) {
            c.steps = {FilterStep("null")};
        } else {
            // Sound leaves packed, as the demuxer passes it on as PCM.
            const AVSampleFormat packed = av_get_packed_sample_fmt(result.sampleFormat);
            const bool pcm = packed == AV_SAMPLE_FMT_U8 || packed == AV_SAMPLE_FMT_S16 ||
                             packed == AV_SAMPLE_FMT_S32 || packed == AV_SAMPLE_FMT_FLT ||
                             packed == AV_SAMPLE_FMT_DBL;
            c.steps = {FilterStep("aformat").Arg("sample_fmts",
                                                 av_get_sample_fmt_name(pcm ? packed : AV_SAMPLE_FMT_FLT))};
        }
        c.outputs = {name};
        d.chains.push_back(std::move(c));
        m_graph->AddOutput(name, video);
    };
    int outputs = 0;
    if (!result.v.empty()) end(result.v, "vout", true), m_videoOut = outputs++;
    if (!result.a.empty()) end(result.a, "aout", false), m_audioOut = outputs++;
    if (outputs == 0) {
        m_error = "the script gives neither a picture nor sound";
        return false;
    }
    if (!m_graph->Build(d)) {
        m_error = "the effects cannot be set up: " + m_graph->Error();
        return false;
    }
    if (m_videoOut >= 0) {
        m_video.width = m_graph->OutputWidth(m_videoOut);
        m_video.height = m_graph->OutputHeight(m_videoOut);
        m_video.pixelFormat = static_cast<AVPixelFormat>(m_graph->OutputFormat(m_videoOut));
        m_video.sampleAspect = m_graph->OutputSampleAspect(m_videoOut);
        m_video.timeBase = m_graph->OutputTimeBase(m_videoOut);
        m_video.frameRate = m_graph->OutputFrameRate(m_videoOut);
        if (!av::Valid(m_video.frameRate)) m_video.frameRate = result.fps;
    } else {
        m_outEnded[0] = true;
    }
    if (m_audioOut >= 0) {
        m_audio.sampleRate = m_graph->OutputSampleRate(m_audioOut);
        m_audio.sampleFormat = static_cast<AVSampleFormat>(m_graph->OutputFormat(m_audioOut));
        m_audio.layout = m_graph->OutputLayout(m_audioOut);
        m_audio.timeBase = m_graph->OutputTimeBase(m_audioOut);
    } else {
        m_outEnded[1] = true;
    }
    m_seconds = result.Seconds();
    m_packet = av::MakePacket();
    m_decoded = av::MakeFrame();
    return true;
}

int ScriptSource::feed(Input& in) {
    AVPacket* pkt = m_packet.get();
    if (in.ended) return AVERROR_EOF;
    const int r = in.demuxer.Read(pkt);
    auto drain = [&](int k) -> int {
        while (in.decoder[k].Receive(m_decoded.get()) == 0) {
            const AVFrame* f = m_decoded.get();
            const AVRational tb = in.decoder[k].Stream()->time_base;
            int64_t length = f->pkt_duration;
            if (k == 1 && f->sample_rate > 0)
                length = av_rescale_q(f->nb_samples, AVRational{1, f->sample_rate}, tb);
            if (length <= 0 && k == 0 && in.decoder[0].Context()->framerate.num > 0)
                length = av_rescale_q(1, av_inv_q(in.decoder[0].Context()->framerate), tb);
            in.end[k] =
                std::max(in.end[k] == AV_NOPTS_VALUE ? 0 : in.end[k], f->pts + std::max<int64_t>(length, 0));
            const int e = m_graph->Push(size_t(in.graphInput[k]), m_decoded.get());
            av_frame_unref(m_decoded.get());
            if (e < 0 && e != AVERROR_EOF) return e;
        }
        return 0;
    };
    if (r < 0) {
        if (in.demuxer.ReadFailed(r) || (m_abort && m_abort->load())) return r;
        in.ended = true;
        for (int k = 0; k < 2; ++k) {
            if (in.graphInput[k] < 0) continue;
            in.decoder[k].Send(nullptr);
            if (const int e = drain(k); e < 0) return e;
            if (in.end[k] != AV_NOPTS_VALUE)
                m_graph->Close(size_t(in.graphInput[k]), in.end[k]);
            else
                m_graph->Push(size_t(in.graphInput[k]), nullptr);
        }
        return 0;
    }
    for (int k = 0; k < 2; ++k) {
        if (in.graphInput[k] < 0 || pkt->stream_index != in.stream[k]) continue;
        in.decoder[k].Send(pkt);
        if (const int e = drain(k); e < 0) {
            av_packet_unref(pkt);
            return e;
        }
    }
    av_packet_unref(pkt);
    return 0;
}

int ScriptSource::pull(int kind, AVFrame* frame) {
    const int output = kind == 0 ? m_videoOut : m_audioOut;
    for (;;) {
        const int r = m_graph->Pull(size_t(output), frame);
        if (r == AVERROR_EOF) m_outEnded[kind] = true;
        if (r < 0) return r;
        const AVRational tb = m_graph->OutputTimeBase(size_t(output));
        const double t = av::Seconds(frame->pts, tb);
        double length = 0;
        if (kind == 0)
            length = av_q2d(av_inv_q(m_video.frameRate));
        else if (frame->sample_rate > 0)
            length = double(frame->nb_samples) / frame->sample_rate;
        if (t + length <= m_skipBefore + 1e-9 && m_skipBefore > 0) {
            av_frame_unref(frame);
            continue; // before the place a seek asked for
        }
        m_outTime[kind] = t;
        return 0;
    }
}

int ScriptSource::Read(AVFrame* frame, bool* video) {
    if (!m_graph) return AVERROR(EINVAL);
    for (;;) {
        if (m_abort && m_abort->load()) return AVERROR_EXIT;
        // The output that is behind goes first, so that picture and sound come interleaved.
        int order[2] = {0, 1};
        if (m_outTime[1] < m_outTime[0]) std::swap(order[0], order[1]);
        bool waiting = false;
        for (int kind : order) {
            if (m_outEnded[kind]) continue;
            const int r = pull(kind, frame);
            if (r == 0) {
                *video = kind == 0;
                return 0;
            }
            if (r == AVERROR(EAGAIN))
                waiting = true;
            else if (r != AVERROR_EOF)
                return r;
        }
        if (!waiting) return AVERROR_EOF;
        // Feed the file whose frames the filters asked for most; a join asks only for the
        // part it is at, so the later parts are not read ahead.
        const Feed* neediest = nullptr;
        unsigned most = 0;
        for (size_t i = 0; i < m_graphInputs.size(); ++i) {
            const Feed& f = m_graphInputs[i];
            if (f.file ? f.file->ended : f.reversal->Ended()) continue;
            const unsigned asked = m_graph->FailedRequests(i);
            if (!neediest || asked > most) neediest = &f, most = asked;
        }
        if (!neediest) return AVERROR_EOF; // every file has ended and the filters hold nothing
        const int r = neediest->file ? feed(*neediest->file) : feed(*neediest->reversal);
        if (r < 0) return r;
    }
}

// Reads the whole clip under a Reverse forward into its scratch files, once.
int ScriptSource::fill(Reversal& r) {
    if (r.failed) return r.failed;
    auto failed = [&](int code, const std::string& why) {
        if (m_error.empty()) m_error = "line " + std::to_string(r.line) + ": " + why;
        return r.failed = code < 0 ? code : AVERROR(EIO);
    };
    // What the scratch files will take: the planned length, and a little over for a
    // picture or sound that runs on.
    const double seconds = r.info.Seconds() * 1.02 + 1;
    uint64_t bytes = 0;
    if (r.video)
        bytes +=
            uint64_t(seconds * av_q2d(r.videoFormat.frameRate)) * ReverseSpool::PictureBytes(r.videoFormat);
    if (r.audio)
        bytes +=
            uint64_t(seconds * r.audioFormat.sampleRate) *
            uint64_t(av_get_bytes_per_sample(r.audioFormat.sampleFormat) * r.audioFormat.layout.Channels());
    // A spooling stopped part-way (an abort) starts again from the clip's first frame.
    if (r.begun && r.clip->SeekTo(0) < 0) return failed(AVERROR(EINVAL), r.clip->Error());
    r.begun = true;
    const std::string folder = m_scratchFolder.empty() ? ReverseSpool::SystemFolder() : m_scratchFolder;
    if (!r.spool.Start(folder, r.video ? &r.videoFormat : nullptr, r.audio ? &r.audioFormat : nullptr, bytes))
        return failed(AVERROR(ENOSPC), r.spool.Error());
    av::FramePtr frame = av::MakeFrame();
    if (!frame) return failed(AVERROR(ENOMEM), "Out of memory");
    for (;;) {
        if (m_abort && m_abort->load()) return AVERROR_EXIT;
        bool video = false;
        int e = r.clip->Read(frame.get(), &video);
        if (e == AVERROR_EOF) break;
        if (e < 0) {
            if (!r.clip->Error().empty()) m_error = r.clip->Error();
            return failed(e, "Reverse cannot read its clip: " + av::ErrorText(e));
        }
        e = r.spool.Write(frame.get(), video);
        av_frame_unref(frame.get());
        if (e < 0) return failed(e, r.spool.Error());
    }
    r.filled = true;
    r.clip.reset(); // its files and decoders are not needed again
    r.spool.Rewind();
    return 0;
}

// Gives the graph the reversed clip's next picture or sound, whichever is behind.
int ScriptSource::feed(Reversal& r) {
    if (!r.filled)
        if (const int e = fill(r); e < 0) return e;
    int kind = -1;
    for (int k = 0; k < 2; ++k)
        if (r.graphInput[k] >= 0 && !r.closed[k] &&
            (kind < 0 || r.spool.NextSeconds(k == 0) < r.spool.NextSeconds(kind == 0)))
            kind = k;
    if (kind < 0) return 0;
    const size_t input = size_t(r.graphInput[kind]);
    const int e = r.spool.Read(m_decoded.get(), kind == 0);
    if (e == AVERROR_EOF) {
        r.closed[kind] = true;
        return m_graph->Close(input, r.spool.NextPts(kind == 0));
    }
    if (e < 0) {
        if (m_error.empty()) m_error = "line " + std::to_string(r.line) + ": " + r.spool.Error();
        return e;
    }
    const int pushed = m_graph->Push(input, m_decoded.get());
    av_frame_unref(m_decoded.get());
    return pushed < 0 && pushed != AVERROR_EOF ? pushed : 0;
}

int ScriptSource::SeekTo(double seconds) {
    if (!build()) return AVERROR(EINVAL);
    m_skipBefore = std::max(0.0, seconds);
    return 0;
}

} // namespace rb::media::script
