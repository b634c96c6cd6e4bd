/*
 * Decodes one video stream on its own thread and shows each picture when the playback clock
 * reaches it. loop waits on the shared PlaybackState until the file is opened, then takes queued
 * packets under its mutex. A Flush item resets the decoder and picks up the seek's serial and
 * target; an End item drains the decoder and marks the pictures done. drawWhenDue skips frames
 * before the target, waits or drops by the clock when paced, turns the frame upright through a
 * small FilterGraph and scales it to the target's area.
 */
#include "PictureThread.h"

#include "PlaybackState.h"
#include "media/av/Timestamps.h"
#include "media/convert/EncoderRules.h"
#include "media/pipeline/Demuxer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace rb::media {

namespace {

std::chrono::microseconds Micros(double seconds) {
    // Waits are clamped to 0..1 s, so a negative gap waits not at all.
    return std::chrono::microseconds(std::llround(std::clamp(seconds, 0.0, 1.0) * 1e6));
}

} // namespace

PictureThread::PictureThread(PlaybackState& state, PictureTarget* picture, PreviewOptions options)
    : m_state(state), m_picture(picture), m_opt(options) {}

PictureThread::~PictureThread() {
    Join();
}

void PictureThread::Start() {
    m_thread = std::thread([this] { loop(); });
}

void PictureThread::Join() {
    if (m_thread.joinable()) m_thread.join();
}

bool PictureThread::Open(const Demuxer& in, int streamIndex, double fileStart) {
    m_fileStart = fileStart;
    if (m_decoder.Open(in, streamIndex, m_opt.threads) != 0) return false;
    m_streamAspect = av_guess_sample_aspect_ratio(in.Context(), in.Stream(streamIndex), nullptr);
    m_turn = av::OrientationFilters(av::DisplayMatrix(in.Stream(streamIndex)), &m_quarterTurn);
    return true;
}

void PictureThread::loop() {
    PlaybackState& s = m_state;
    {
        std::unique_lock lk(s.m);
        // Nothing is decoded before the file is opened; without a picture stream the thread ends
        // at once.
        s.cv.wait(lk, [&] { return s.opened || s.quit; });
    }
    if (s.quit || !s.hasPicture) return;
    av::FramePtr frame = av::MakeFrame();
    if (!frame) return;
    uint64_t serial = 0;
    double target = 0;
    bool first = true;
    for (;;) {
        PlaybackState::QueuedPacket item;
        {
            std::unique_lock lk(s.m);
            s.cv.wait(lk, [&] { return s.quit || !s.packets.empty(); });
            if (s.quit) return;
            item = std::move(s.packets.front());
            s.packets.pop_front();
            // The byte count drops as each packet leaves; notify_all below then wakes whoever
            // waits on the queue.
            if (item.packet) s.packetBytes -= size_t(item.packet->size);
            if (item.kind == PlaybackState::QueuedPacket::Flush) {
                // Serial and target are read with the flush under the same lock, so frames decoded
                // afterwards are measured against the new place.
                serial = s.serial;
                target = s.target;
            }
        }
        s.cv.notify_all();
        if (item.kind == PlaybackState::QueuedPacket::Flush) {
            m_decoder.Flush();
            first = true;
            continue;
        }
        const bool end = item.kind == PlaybackState::QueuedPacket::End;
        m_decoder.Send(end ? nullptr : item.packet.get());
        bool current = true;
        // A stale frame stops the draining. The frames left are met with the next packet and
        // refused the same way until the Flush item arrives.
        while (current && m_decoder.Receive(frame.get()) == 0) {
            current = drawWhenDue(frame.get(), serial, target, first);
            av_frame_unref(frame.get());
        }
        if (end) {
            std::lock_guard lk(s.m);
            // Only the end of the current seek's stream counts; an End queued before a later seek
            // is ignored.
            if (s.serial == serial) s.pictureDone = true;
        }
    }
}

double PictureThread::frameDuration(const AVFrame* f) const {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    const int64_t d = f->duration;
#else
    const int64_t d = f->pkt_duration;
#endif
    // A duration of 1001 at time base 1/30000 gives about 0.0334 s. With neither a duration nor a
    // frame rate, 0.04 s is assumed.
    if (d > 0) return av::Seconds(d, m_decoder.Stream()->time_base);
    const AVRational fr = m_decoder.Context()->framerate;
    return fr.num > 0 && fr.den > 0 ? av_q2d(av_inv_q(fr)) : 0.04;
}

// The frame turned the way its display matrix says players show it; the frame itself when it is
// upright, or when the turning filters cannot take it (then it is shown as decoded).
const AVFrame* PictureThread::turnUpright(const AVFrame* f) {
    if (m_turn.empty() || m_turnFailed) return f;
    // The graph is rebuilt only when the size or pixel format changes; a failed build turns
    // turning off for good.
    const bool same = m_turnGraph.Built() && f->width == m_turnInput.width &&
                      f->height == m_turnInput.height && f->format == m_turnInput.pixelFormat;
    if (!same) {
        VideoFrameFormat in;
        in.width = f->width;
        in.height = f->height;
        in.pixelFormat = AVPixelFormat(f->format);
        in.sampleAspect = f->sample_aspect_ratio;
        in.timeBase = m_decoder.Stream()->time_base;
        m_turnGraph = FilterGraph(m_opt.threads);
        m_turnGraph.AddVideoInput("in", in);
        m_turnGraph.AddOutput("out", true);
        m_turnInput = in;
        if (!m_turnGraph.Build(FilterDescription(FilterChain().Add(m_turn)))) {
            m_turnFailed = true;
            return f;
        }
        if (!m_turned) m_turned = av::MakeFrame();
    }
    if (!m_turned) return f;
    av_frame_unref(m_turned.get());
    // The graph takes the data of what it is given: it gets a reference of its own.
    av::FramePtr copy = av::MakeFrame();
    if (!copy || av_frame_ref(copy.get(), f) < 0 || m_turnGraph.Push(0, copy.get()) < 0) return f;
    return m_turnGraph.Pull(0, m_turned.get()) == 0 ? m_turned.get() : f;
}

// Draws the picture when its time comes. False when a seek made it stale: the pictures still in
// the decoder are of the old place too.
bool PictureThread::drawWhenDue(AVFrame* f, uint64_t serial, double target, bool& first) {
    PlaybackState& s = m_state;
    const double t = av::Seconds(f->pts, m_decoder.Stream()->time_base) - m_fileStart;
    const double duration = frameDuration(f);
    // With target 10 s, a frame at 9.96 s lasting 0.04 s ends at 10.0 <= 10.001, so it is skipped
    // undrawn.
    if (t + duration <= target + 1e-3) return true; // decoding forward to the place sought
    if (m_opt.paced) {
        std::unique_lock lk(s.m);
        for (;;) {
            if (s.quit || s.serial != serial) return false;
            // showOne lets one frame through at once, even while paused.
            if (s.showOne) break;
            if (s.paused) {
                s.cv.wait(lk);
                continue;
            }
            const double c = s.clock.Now();
            if (t <= c + 0.002) break;
            // Sleeps at most 20 ms a round, so a seek, quit or pause is noticed soon; a frame 0.5
            // s ahead takes many short waits.
            s.cv.wait_for(lk, Micros(std::min(t - c, 0.02)));
        }
        // Its time is over before it could be drawn: the next one is drawn instead.
        if (!first && !s.showOne && t + duration < s.clock.Now() - 0.03) {
            ++s.dropped;
            s.pictureEnd = t + duration;
            return true;
        }
        s.showOne = false;
    }
    int areaWidth = 0, areaHeight = 0;
    m_picture->AreaSize(&areaWidth, &areaHeight);
    int w = 0, h = 0;
    AVRational sar = f->sample_aspect_ratio.num > 0 ? f->sample_aspect_ratio : m_streamAspect;
    const AVFrame* upright = turnUpright(f);
    // A quarter turn swaps width and height, so the pixel shape swaps with them: 4/3 becomes 3/4.
    if (upright != f && m_quarterTurn && sar.num > 0 && sar.den > 0) sar = {sar.den, sar.num};
    PictureScaler::Fit(upright->width, upright->height, sar, areaWidth, areaHeight, &w, &h);
    if (m_scaler.Scale(upright, w, h)) {
        PreviewPicture p;
        p.width = m_scaler.Width();
        p.height = m_scaler.Height();
        p.stride = m_scaler.Stride();
        p.pixels = m_scaler.Pixels();
        p.seconds = t;
        m_picture->Show(p);
        ++s.shown;
    }
    first = false;
    if (!m_opt.paced) s.position = t;
    std::lock_guard lk(s.m);
    s.pictureEnd = t + duration;
    return true;
}

} // namespace rb::media
