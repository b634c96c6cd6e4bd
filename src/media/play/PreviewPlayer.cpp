#include "PreviewPlayer.h"

#include "PictureScaler.h"
#include "media/av/Timestamps.h"
#include "media/convert/EncoderRules.h"
#include "media/pipeline/Decoder.h"
#include "media/pipeline/Demuxer.h"
#include "media/pipeline/FilterGraph.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace rb::media {

namespace {

std::atomic<int> g_liveFiles{0};

using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point t) {
    return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

std::chrono::microseconds Micros(double seconds) {
    return std::chrono::microseconds(std::llround(std::clamp(seconds, 0.0, 1.0) * 1e6));
}

// Media time that runs with the wall clock while it runs.
class WallClock {
public:
    double Now() const { return m_running ? m_base + SecondsSince(m_at) : m_base; }
    void Set(double t) {
        m_base = t;
        m_at = SteadyClock::now();
    }
    void Run(bool on) {
        if (on == m_running) return;
        Set(Now());
        m_running = on;
    }

private:
    double m_base = 0;
    SteadyClock::time_point m_at = SteadyClock::now();
    bool m_running = false;
};

// How much the reader lets pile up before it waits: a second of pictures to decode, 0.6 s of
// sound decoded ahead of the clock, and never more than this many bytes of packets, whatever
// the file's streams look like.
constexpr double kPictureAhead = 1.0;
constexpr double kSoundAhead = 0.6;
constexpr size_t kMaxPackets = 600;
constexpr size_t kMaxPacketBytes = 64u << 20;

} // namespace

struct PreviewPlayer::Session {
    // Counts the file while its libav objects live: declared first, so it goes last.
    struct LiveCount {
        LiveCount() { ++g_liveFiles; }
        ~LiveCount() { --g_liveFiles; }
    } liveCount;

    struct QueuedPacket {
        enum Kind { Data, Flush, End } kind = Data;
        av::PacketPtr packet;
        double seconds = NAN;
    };
    // Sound in the output's format, waiting to be written.
    struct SoundChunk {
        std::vector<int16_t> samples;
        size_t taken = 0; // frames written
        double seconds = 0;
    };
    // From this much heard on, the sound heard is of this media time on: a new segment
    // starts at every seek, after the output ran dry and where the file's sound has a gap.
    struct Segment {
        double heardAt;
        double media;
    };

    Session(PictureTarget* picture, SoundOutput* sound, std::string path, PreviewOptions options,
            PreviewEvents events)
        : picture(picture), sound(sound), path(std::move(path)), opt(options), events(std::move(events)) {}

    ~Session() { joinPicture(); }

    // The picture thread is the player's own: it waits only on this session, never on the
    // system, so a stop joins it at once.
    void startPicture() {
        video = std::thread([this] { videoLoop(); });
    }

    void joinPicture() {
        if (video.joinable()) video.join();
    }

    // Asks both threads to end; they look at `quit` between steps, and libav's interrupt
    // callback looks at it inside reads.
    void requestQuit() {
        {
            std::lock_guard lk(m);
            quit = true;
        }
        cv.notify_all();
    }

    // The sound output is closed once: by the reader at the end of the file, or by Stop once the
    // reader has ended or been let go (it is then stuck in a read, away from the output).
    void closeSound() {
        std::lock_guard lk(m);
        if (!soundOpened || soundClosed) return;
        soundClosed = true;
        sound->Close();
    }

    // ---- set at the start
    PictureTarget* picture;
    SoundOutput* sound;
    std::string path;
    PreviewOptions opt;
    PreviewEvents events;

    // ---- read from anywhere
    std::atomic<bool> quit{false};
    std::atomic<int> state{Playing};
    std::atomic<double> length{0};
    std::atomic<double> position{0};
    std::atomic<bool> openFailed{false};
    std::atomic<bool> hasPicture{false};
    std::atomic<bool> hasSound{false};
    std::atomic<int64_t> shown{0};
    std::atomic<int64_t> dropped{0};

    // ---- shared under m
    std::mutex m;
    std::condition_variable cv;
    std::deque<QueuedPacket> packets;
    size_t packetBytes = 0;
    bool opened = false;
    bool paused = false;
    bool seekWanted = false;
    double seekTo = 0;
    uint64_t serial = 0; // one more at every seek
    double target = 0;   // where the pictures of the current serial start
    bool showOne = false;
    bool pictureDone = false;
    double pictureEnd = 0; // the end of the last picture drawn
    WallClock wall;
    bool soundOn = false;
    bool soundOpened = false;
    bool soundClosed = false;
    double written = 0; // seconds written since the last flush
    double soundExpected = -1;
    std::deque<Segment> segments;

    // ---- the reader's own
    Demuxer in;
    int pictureIndex = -1;
    int soundIndex = -1;
    Decoder soundDecoder;
    FilterGraph soundGraph;
    AudioFrameFormat graphInput;
    bool graphBuilt = false;
    int rate = 0;
    int channels = 0;
    std::deque<SoundChunk> pending;
    size_t pendingFrames = 0;
    double soundDecodedUntil = 0;
    double soundTarget = 0;
    double fileStart = 0; // the time of the file's first packet

    // ---- the picture thread's own (opened by the reader before the picture thread starts)
    Decoder pictureDecoder;
    AVRational streamAspect{0, 1};
    PictureScaler scaler;
    // A phone's picture is turned upright the way the converter turns it: by the filters its
    // display matrix asks for, in a graph made for the frames' format.
    std::vector<FilterStep> turn;
    bool quarterTurn = false;
    FilterGraph turnGraph;
    VideoFrameFormat turnInput;
    bool turnFailed = false;
    av::FramePtr turned;

    std::thread video;

    // The media time now, under m: the sound heard while sound is on its way to the ears,
    // else the wall clock, which is kept in step with the sound so that it goes on from there.
    double clockNow() {
        if (soundOn && !segments.empty()) {
            const double heard = sound->Heard();
            if (heard < written - 0.005 && heard >= segments.front().heardAt) {
                while (segments.size() > 1 && segments[1].heardAt <= heard)
                    segments.pop_front();
                const double t = segments.front().media + (heard - segments.front().heardAt);
                wall.Set(t);
                return t;
            }
        }
        return wall.Now();
    }

    double queuedPictureSpan() const {
        if (packets.empty()) return 0;
        const double a = packets.front().seconds, b = packets.back().seconds;
        if (std::isnan(a) || std::isnan(b) || b < a) return packets.size() / 25.0;
        return b - a;
    }

    bool openFile() {
        if (in.Open(path, &quit) != 0 || quit) return false;
        length = std::max(0.0, in.DurationSeconds());
        fileStart = in.StartSeconds();
        pictureIndex = in.MainStream(AVMEDIA_TYPE_VIDEO);
        soundIndex = in.MainStream(AVMEDIA_TYPE_AUDIO);
        if (pictureIndex >= 0 && pictureDecoder.Open(in, pictureIndex, opt.threads) != 0) pictureIndex = -1;
        if (soundIndex >= 0 && soundDecoder.Open(in, soundIndex, 1) != 0) soundIndex = -1;
        if (pictureIndex < 0 && soundIndex < 0) return false;
        for (unsigned i = 0; i < in.StreamCount(); ++i)
            if (int(i) != pictureIndex && int(i) != soundIndex) in.Stream(int(i))->discard = AVDISCARD_ALL;
        hasPicture = pictureIndex >= 0;
        hasSound = soundIndex >= 0;
        if (hasPicture) {
            streamAspect = av_guess_sample_aspect_ratio(in.Context(), in.Stream(pictureIndex), nullptr);
            turn = av::OrientationFilters(av::DisplayMatrix(in.Stream(pictureIndex)), &quarterTurn);
        }
        if (hasSound) {
            const AVCodecContext* dec = soundDecoder.Context();
            rate = std::clamp(dec->sample_rate > 0 ? dec->sample_rate : 44100, 8000, 192000);
            channels = std::clamp(dec->ch_layout.nb_channels, 1, 2);
        }
        const bool on = hasSound && opt.paced && sound && sound->Open(rate, channels);
        std::lock_guard lk(m);
        soundOn = on;
        soundOpened = on;
        wall.Set(0);
        wall.Run(true);
        return true;
    }

    // ---- the reader: reads packets, decodes the sound and writes it out, seeks, sees the end

    // The work of the player's run (job/Job.h): runs on the run's worker and returns its done
    // event. Once `quit` is set nothing here touches the outputs any more: a reader let go while
    // the system held it in a read finds the outputs gone when it comes back.
    job::Event readLoop(job::Run& run) {
        const job::Event nothing = [] {};
        const bool ok = openFile();
        {
            std::lock_guard lk(m);
            opened = true;
            // Failed before stopped: whoever sees the stop also sees why.
            if (!ok) {
                openFailed = true;
                state = Stopped;
            }
        }
        cv.notify_all();
        if (quit) return nothing;
        if (!ok) {
            picture->ShowBlack();
            if (events.opened) run.Send([e = events.opened] { e(false); });
            return nothing;
        }
        if (!hasPicture) picture->ShowBlack();
        if (events.opened) run.Send([e = events.opened] { e(true); });

        av::PacketPtr pkt = av::MakePacket();
        bool eof = false;
        bool soundPaused = false;
        SteadyClock::time_point lookedAt = SteadyClock::now();
        while (!quit) {
            // A file taken off the disk still reads through the open handle: it is looked for
            // by name now and then, here, where a drive that stops answering holds only the
            // reader.
            if (SecondsSince(lookedAt) >= 0.5) {
                lookedAt = SteadyClock::now();
                if (::access(path.c_str(), F_OK) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
                    if (quit) break;
                    state = Stopped;
                    closeSound();
                    return events.gone ? job::Event(events.gone) : nothing;
                }
            }
            bool seek = false, wantPaused = false;
            double seekTarget = 0;
            {
                std::lock_guard lk(m);
                if (seekWanted) {
                    seek = true;
                    seekTarget = seekTo;
                    seekWanted = false;
                }
                wantPaused = paused;
            }
            if (seek) {
                doSeek(seekTarget);
                eof = false;
            }
            if (soundOn && wantPaused != soundPaused) {
                sound->SetPaused(wantPaused);
                soundPaused = wantPaused;
            }
            if (soundOn && sound->Failed()) {
                // The device went away: the wall clock goes on from where the sound was.
                std::lock_guard lk(m);
                clockNow();
                soundOn = false;
                pending.clear();
                pendingFrames = 0;
            }
            pumpSound();
            if (eof && atEnd()) {
                state = Stopped;
                closeSound();
                return events.ended ? job::Event(events.ended) : nothing;
            }
            {
                std::unique_lock lk(m);
                const double clock = clockNow();
                if (state == Playing && opt.paced)
                    position = length > 0 ? std::min(clock, double(length)) : clock;
                const bool needPicture = hasPicture && !eof && packets.size() < kMaxPackets &&
                                         (!opt.paced || queuedPictureSpan() < kPictureAhead);
                const bool needSound =
                    hasSound && !eof &&
                    (!opt.paced || (soundDecodedUntil - clock < kSoundAhead && pendingFrames < size_t(rate)));
                if (!(needPicture || needSound) || packetBytes > kMaxPacketBytes) {
                    cv.wait_for(lk, std::chrono::milliseconds(10));
                    continue;
                }
            }
            const int r = in.Read(pkt.get());
            if (r < 0) {
                // The end, or damage that reading cannot get past: what was read plays out.
                eof = true;
                if (hasSound) decodeSound(nullptr);
                if (hasPicture) {
                    std::lock_guard lk(m);
                    packets.push_back({QueuedPacket::End, nullptr});
                }
                cv.notify_all();
                continue;
            }
            if (pkt->stream_index == pictureIndex) {
                const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
                QueuedPacket q;
                q.seconds = ts != AV_NOPTS_VALUE ? av::Seconds(ts, in.Stream(pictureIndex)->time_base) : NAN;
                q.packet = av::MakePacket();
                if (q.packet) {
                    av_packet_move_ref(q.packet.get(), pkt.get());
                    std::lock_guard lk(m);
                    packetBytes += size_t(q.packet->size);
                    packets.push_back(std::move(q));
                }
                cv.notify_all();
            } else if (pkt->stream_index == soundIndex) {
                decodeSound(pkt.get());
            }
            av_packet_unref(pkt.get());
        }
        return nothing;
    }

    void doSeek(double t) {
        in.SeekBefore(t);
        if (hasSound) {
            soundDecoder.Flush();
            graphBuilt = false;
        }
        pending.clear();
        pendingFrames = 0;
        soundTarget = t;
        soundDecodedUntil = t;
        if (soundOn) sound->Flush();
        {
            std::lock_guard lk(m);
            packets.clear();
            packetBytes = 0;
            packets.push_back({QueuedPacket::Flush, nullptr});
            ++serial;
            target = t;
            pictureDone = false;
            pictureEnd = t;
            written = 0;
            soundExpected = -1;
            segments.clear();
            wall.Set(t);
            if (paused) showOne = true;
        }
        cv.notify_all();
    }

    // The file was read to its end: true once all of it was seen and heard.
    bool atEnd() {
        std::lock_guard lk(m);
        if (hasPicture && !pictureDone) return false;
        if (!opt.paced) return true;
        if (!pending.empty()) return false;
        const double clock = clockNow();
        if (hasSound && clock < soundDecodedUntil - 0.05) return false;
        return !hasPicture || clock >= pictureEnd - 0.05;
    }

    void decodeSound(const AVPacket* packet) {
        soundDecoder.Send(packet);
        av::FramePtr frame = av::MakeFrame();
        if (!frame) return;
        while (soundDecoder.Receive(frame.get()) == 0) {
            filterSound(frame.get());
            av_frame_unref(frame.get());
        }
        if (!packet && graphBuilt) {
            soundGraph.Push(0, nullptr);
            pullSound();
        }
    }

    bool buildSoundGraph(const AudioFrameFormat& f) {
        soundGraph = FilterGraph(1);
        soundGraph.AddAudioInput("in", f);
        soundGraph.AddOutput("out", false);
        FilterChain chain;
        chain.Add(FilterStep("aresample").Arg("sample_rate", rate));
        chain.Add(FilterStep("aformat")
                      .Arg("sample_fmts", "s16")
                      .Arg("sample_rates", rate)
                      .Arg("channel_layouts", channels == 1 ? "mono" : "stereo"));
        graphInput = f;
        graphBuilt = soundGraph.Build(FilterDescription(std::move(chain)));
        return graphBuilt;
    }

    void filterSound(AVFrame* frame) {
        AudioFrameFormat f;
        f.sampleRate = frame->sample_rate;
        f.sampleFormat = AVSampleFormat(frame->format);
        f.layout = av::ChannelLayout::Named(frame->ch_layout);
        f.timeBase = in.Stream(soundIndex)->time_base;
        if (f.sampleRate <= 0 || f.layout.Channels() <= 0) return;
        // A file whose sound changes its format on the way gets a graph for the new one.
        const bool same = graphBuilt && f.sampleRate == graphInput.sampleRate &&
                          f.sampleFormat == graphInput.sampleFormat &&
                          av_channel_layout_compare(&f.layout.get(), &graphInput.layout.get()) == 0;
        if (!same && !buildSoundGraph(f)) return;
        if (soundGraph.Push(0, frame) < 0) return;
        pullSound();
    }

    void pullSound() {
        av::FramePtr out = av::MakeFrame();
        if (!out) return;
        while (soundGraph.Pull(0, out.get()) == 0) {
            takeSound(out.get());
            av_frame_unref(out.get());
        }
    }

    void takeSound(const AVFrame* out) {
        double t = av::Seconds(out->pts, soundGraph.OutputTimeBase(0)) - fileStart;
        int n = out->nb_samples;
        const auto* s = reinterpret_cast<const int16_t*>(out->data[0]);
        const double end = t + double(n) / rate;
        soundDecodedUntil = std::max(soundDecodedUntil, end);
        if (end <= soundTarget) return; // decoding forward to the place sought
        if (t < soundTarget) {
            const int skip = std::clamp(int(std::lround((soundTarget - t) * rate)), 0, n);
            s += size_t(skip) * channels;
            n -= skip;
            t = soundTarget;
        }
        if (!soundOn || n <= 0) return; // no device: decoded for the clock only
        SoundChunk c;
        c.samples.assign(s, s + size_t(n) * channels);
        c.seconds = t;
        pendingFrames += size_t(n);
        pending.push_back(std::move(c));
    }

    void pumpSound() {
        while (soundOn && !pending.empty()) {
            SoundChunk& c = pending.front();
            const size_t frames = c.samples.size() / channels - c.taken;
            const size_t took = sound->Write(c.samples.data() + c.taken * channels, frames);
            if (took > 0) {
                std::lock_guard lk(m);
                const double media = c.seconds + double(c.taken) / rate;
                const bool dry = sound->Heard() >= written - 0.005;
                if (segments.empty() || dry || std::fabs(media - soundExpected) > 0.05)
                    segments.push_back({written, media});
                written += double(took) / rate;
                soundExpected = media + double(took) / rate;
            }
            c.taken += took;
            pendingFrames -= took;
            if (c.taken < c.samples.size() / channels) break;
            pending.pop_front();
        }
    }

    // ---- the picture thread: decodes the pictures and draws each when the clock reaches it

    void videoLoop() {
        {
            std::unique_lock lk(m);
            cv.wait(lk, [&] { return opened || quit; });
        }
        if (quit || !hasPicture) return;
        av::FramePtr frame = av::MakeFrame();
        if (!frame) return;
        uint64_t mySerial = 0;
        double myTarget = 0;
        bool first = true;
        for (;;) {
            QueuedPacket item;
            {
                std::unique_lock lk(m);
                cv.wait(lk, [&] { return quit || !packets.empty(); });
                if (quit) return;
                item = std::move(packets.front());
                packets.pop_front();
                if (item.packet) packetBytes -= size_t(item.packet->size);
                if (item.kind == QueuedPacket::Flush) {
                    mySerial = serial;
                    myTarget = target;
                }
            }
            cv.notify_all();
            if (item.kind == QueuedPacket::Flush) {
                pictureDecoder.Flush();
                first = true;
                continue;
            }
            pictureDecoder.Send(item.kind == QueuedPacket::End ? nullptr : item.packet.get());
            bool current = true;
            while (current && pictureDecoder.Receive(frame.get()) == 0) {
                current = drawWhenDue(frame.get(), mySerial, myTarget, first);
                av_frame_unref(frame.get());
            }
            if (item.kind == QueuedPacket::End) {
                std::lock_guard lk(m);
                if (serial == mySerial) pictureDone = true;
            }
        }
    }

    double frameDuration(const AVFrame* f) const {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
        const int64_t d = f->duration;
#else
        const int64_t d = f->pkt_duration;
#endif
        if (d > 0) return av::Seconds(d, pictureDecoder.Stream()->time_base);
        const AVRational fr = pictureDecoder.Context()->framerate;
        return fr.num > 0 && fr.den > 0 ? av_q2d(av_inv_q(fr)) : 0.04;
    }

    // The frame turned the way its display matrix says players show it; the frame itself when
    // it is upright, or when the turning filters cannot take it (then it is shown as decoded).
    const AVFrame* turnUpright(const AVFrame* f) {
        if (turn.empty() || turnFailed) return f;
        const bool same = turnGraph.Built() && f->width == turnInput.width && f->height == turnInput.height &&
                          f->format == turnInput.pixelFormat;
        if (!same) {
            VideoFrameFormat in;
            in.width = f->width;
            in.height = f->height;
            in.pixelFormat = AVPixelFormat(f->format);
            in.sampleAspect = f->sample_aspect_ratio;
            in.timeBase = pictureDecoder.Stream()->time_base;
            turnGraph = FilterGraph(opt.threads);
            turnGraph.AddVideoInput("in", in);
            turnGraph.AddOutput("out", true);
            turnInput = in;
            if (!turnGraph.Build(FilterDescription(FilterChain().Add(turn)))) {
                turnFailed = true;
                return f;
            }
            if (!turned) turned = av::MakeFrame();
        }
        if (!turned) return f;
        av_frame_unref(turned.get());
        // The graph takes the data of what it is given: it gets a reference of its own.
        av::FramePtr copy = av::MakeFrame();
        if (!copy || av_frame_ref(copy.get(), f) < 0 || turnGraph.Push(0, copy.get()) < 0) return f;
        return turnGraph.Pull(0, turned.get()) == 0 ? turned.get() : f;
    }

    // Draws the picture when its time comes. False when a seek made it stale: the pictures
    // still in the decoder are of the old place too.
    bool drawWhenDue(AVFrame* f, uint64_t mySerial, double myTarget, bool& first) {
        const double t = av::Seconds(f->pts, pictureDecoder.Stream()->time_base) - fileStart;
        const double duration = frameDuration(f);
        if (t + duration <= myTarget + 1e-3) return true; // decoding forward to the place sought
        if (opt.paced) {
            std::unique_lock lk(m);
            for (;;) {
                if (quit || serial != mySerial) return false;
                if (showOne) break;
                if (paused) {
                    cv.wait(lk);
                    continue;
                }
                const double c = clockNow();
                if (t <= c + 0.002) break;
                cv.wait_for(lk, Micros(std::min(t - c, 0.02)));
            }
            // Its time is over before it could be drawn: the next one is drawn instead.
            if (!first && !showOne && t + duration < clockNow() - 0.03) {
                ++dropped;
                pictureEnd = t + duration;
                return true;
            }
            showOne = false;
        }
        int areaWidth = 0, areaHeight = 0;
        picture->AreaSize(&areaWidth, &areaHeight);
        int w = 0, h = 0;
        AVRational sar = f->sample_aspect_ratio.num > 0 ? f->sample_aspect_ratio : streamAspect;
        const AVFrame* upright = turnUpright(f);
        if (upright != f && quarterTurn && sar.num > 0 && sar.den > 0) sar = {sar.den, sar.num};
        PictureScaler::Fit(upright->width, upright->height, sar, areaWidth, areaHeight, &w, &h);
        if (scaler.Scale(upright, w, h)) {
            PreviewPicture p;
            p.width = scaler.Width();
            p.height = scaler.Height();
            p.stride = scaler.Stride();
            p.pixels = scaler.Pixels();
            p.seconds = t;
            picture->Show(p);
            ++shown;
        }
        first = false;
        if (!opt.paced) position = t;
        std::lock_guard lk(m);
        pictureEnd = t + duration;
        return true;
    }
};

PreviewPlayer::PreviewPlayer(PictureTarget* picture, SoundOutput* sound)
    : m_picture(picture), m_sound(sound) {}

PreviewPlayer::~PreviewPlayer() {
    Stop();
}

int PreviewPlayer::Play(const std::string& path, PreviewOptions options, PreviewEvents events,
                        job::Deliver deliver) {
    Stop();
    auto s = std::make_shared<Session>(m_picture, m_sound, path, options, std::move(events));
    try {
        s->startPicture();
    } catch (const std::system_error&) {
        return -1;
    }
    // The reader holds the session too: should it be let go, stuck in the system, what it
    // holds goes when the system lets it return.
    job::Work work;
    work.body = [s](job::Run& run) { return s->readLoop(run); };
    work.unfinished = [] {};
    bool started = false;
    try {
        started = m_job.Start(std::move(work), std::move(deliver)) != 0;
    } catch (const std::system_error&) {
    }
    if (!started) {
        s->requestQuit();
        s->joinPicture();
        return -1;
    }
    m_session = std::move(s);
    return 0;
}

int PreviewPlayer::GetState() const {
    return m_session ? m_session->state.load() : Stopped;
}

void PreviewPlayer::TogglePause() {
    if (!m_session) return;
    Session& s = *m_session;
    {
        std::lock_guard lk(s.m);
        if (s.state == Playing) {
            s.clockNow();
            s.state = Paused;
            s.paused = true;
            s.wall.Run(false);
        } else if (s.state == Paused) {
            s.state = Playing;
            s.paused = false;
            s.wall.Run(true);
        }
    }
    s.cv.notify_all();
}

void PreviewPlayer::Seek(double seconds) {
    if (!m_session) return;
    Session& s = *m_session;
    {
        std::lock_guard lk(s.m);
        if (s.state == Stopped) return;
        const double length = s.length;
        s.seekTo = std::max(0.0, length > 0 ? std::min(seconds, length) : seconds);
        s.seekWanted = true;
        s.position = s.seekTo;
    }
    s.cv.notify_all();
}

void PreviewPlayer::Stop() {
    if (!m_session) return;
    const std::shared_ptr<Session> s = std::move(m_session);
    s->requestQuit();
    // Nothing of the run is delivered from here on; the reader gets the grace to end, and is
    // let go when the system holds it longer (a file on a drive that stopped answering).
    m_job.Stop();
    s->joinPicture();
    s->closeSound();
}

int PreviewPlayer::LengthSeconds() const {
    return m_session ? int(std::lround(m_session->length.load())) : 0;
}

double PreviewPlayer::Position() const {
    return m_session ? m_session->position.load() : 0;
}

int PreviewPlayer::PositionSeconds() const {
    return int(std::floor(Position() + 1e-6));
}

bool PreviewPlayer::OpenFailed() const {
    return m_session && m_session->openFailed;
}

bool PreviewPlayer::HasPicture() const {
    return m_session && m_session->hasPicture;
}

bool PreviewPlayer::HasSound() const {
    return m_session && m_session->hasSound;
}

PreviewStats PreviewPlayer::GetStats() const {
    PreviewStats st;
    if (m_session) {
        st.shown = m_session->shown;
        st.dropped = m_session->dropped;
    }
    return st;
}

int PreviewPlayer::LiveFiles() {
    return g_liveFiles;
}

} // namespace rb::media
