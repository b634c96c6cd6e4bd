/*
 * Runs as the job's body: it opens the file, has the picture thread open its decoder, and opens
 * the sound decoder itself, then reads packets until quit, the end or the file's removal. Picture
 * packets go to the shared queue for the picture thread. Sound packets are decoded, converted by a
 * filter graph to 16-bit samples at the output's rate, kept as pending chunks and written out as
 * the output takes them, each write feeding the clock. Each pass checks for removal, takes a
 * wanted seek and the pause, then reads or waits 10 ms while enough is queued.
 */
#include "PreviewReader.h"

#include "PictureThread.h"
#include "PlaybackState.h"
#include "media/av/Timestamps.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

#include <unistd.h>

namespace rb::media {

namespace {

using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point t) {
    return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

// How much the reader lets pile up before it waits: a second of pictures to decode, 0.6 s of
// sound decoded ahead of the clock, and never more than this many bytes of packets, whatever
// the file's streams look like.
constexpr double kPictureAhead = 1.0;
constexpr double kSoundAhead = 0.6;
// Caps the queued picture packets by count; the byte cap is checked separately before each read.
constexpr size_t kMaxPackets = 600;
constexpr size_t kMaxPacketBytes = 64u << 20;

} // namespace

PreviewReader::PreviewReader(PlaybackState& state, PictureThread& pictures, PictureTarget* picture,
                             std::string path, PreviewOptions options, PreviewEvents events)
    : m_state(state), m_pictures(pictures), m_picture(picture), m_sound(state.sound), m_path(std::move(path)),
      m_opt(options), m_events(std::move(events)) {}

// False when the open fails, quit came during it, or neither stream can be decoded; a stream whose
// decoder fails counts as absent.
bool PreviewReader::openFile() {
    PlaybackState& s = m_state;
    // The quit flag is handed to the open so that a stop can break off a read in progress.
    if (m_in.Open(m_path, &s.quit) != 0 || s.quit) return false;
    s.length = std::max(0.0, m_in.DurationSeconds());
    m_fileStart = m_in.StartSeconds();
    m_pictureIndex = m_in.MainStream(AVMEDIA_TYPE_VIDEO);
    m_soundIndex = m_in.MainStream(AVMEDIA_TYPE_AUDIO);
    if (m_pictureIndex >= 0 && !m_pictures.Open(m_in, m_pictureIndex, m_fileStart)) m_pictureIndex = -1;
    if (m_soundIndex >= 0 && m_soundDecoder.Open(m_in, m_soundIndex, 1) != 0) m_soundIndex = -1;
    if (m_pictureIndex < 0 && m_soundIndex < 0) return false;
    // Every other stream is discarded, so its packets are skipped.
    for (unsigned i = 0; i < m_in.StreamCount(); ++i)
        if (int(i) != m_pictureIndex && int(i) != m_soundIndex) m_in.Stream(int(i))->discard = AVDISCARD_ALL;
    s.hasPicture = m_pictureIndex >= 0;
    s.hasSound = m_soundIndex >= 0;
    if (s.hasSound) {
        const AVCodecContext* dec = m_soundDecoder.Context();
        // A rate of 0 or less falls back to 44100, any rate is held to 8000..192000, and channels
        // to one or two, which the sound graph then produces.
        m_rate = std::clamp(dec->sample_rate > 0 ? dec->sample_rate : 44100, 8000, 192000);
        m_channels = std::clamp(dec->ch_layout.nb_channels, 1, 2);
    }
    // An unpaced run never opens the output: its sound is decoded and left unheard.
    const bool on = s.hasSound && m_opt.paced && m_sound && m_sound->Open(m_rate, m_channels);
    std::lock_guard lk(s.m);
    s.soundOpened = on;
    // Clock started under the lock so the picture thread sees it ready together with opened.
    s.clock.Start(on);
    return true;
}

job::Event PreviewReader::Run(job::Run& run) {
    PlaybackState& s = m_state;
    const job::Event nothing = [] {};
    const bool ok = openFile();
    {
        std::lock_guard lk(s.m);
        // Set on failure too, so the picture thread waiting for the open wakes and finds the stop.
        s.opened = true;
        // Failed before stopped: whoever sees the stop also sees why.
        if (!ok) {
            s.openFailed = true;
            s.state = PreviewPlayer::Stopped;
        }
    }
    s.cv.notify_all();
    // After a quit nothing reaches the outputs or the events.
    if (s.quit) return nothing;
    if (!ok) {
        m_picture->ShowBlack();
        if (m_events.opened) run.Send([e = m_events.opened] { e(false); });
        return nothing;
    }
    if (!s.hasPicture) m_picture->ShowBlack();
    if (m_events.opened) run.Send([e = m_events.opened] { e(true); });

    av::PacketPtr pkt = av::MakePacket();
    bool eof = false;
    bool soundPaused = false;
    SteadyClock::time_point lookedAt = SteadyClock::now();
    while (!s.quit) {
        // A file taken off the disk still reads through the open handle: it is looked for by
        // name now and then, here, where a drive that stops answering holds only the reader.
        if (SecondsSince(lookedAt) >= 0.5) {
            lookedAt = SteadyClock::now();
            // Only ENOENT and ENOTDIR mean the file is gone; any other failure of access keeps it
            // playing.
            if (::access(m_path.c_str(), F_OK) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
                if (s.quit) break;
                s.state = PreviewPlayer::Stopped;
                s.CloseSound();
                return m_events.gone ? job::Event(m_events.gone) : nothing;
            }
        }
        bool seek = false, wantPaused = false;
        double seekTarget = 0;
        {
            std::lock_guard lk(s.m);
            if (s.seekWanted) {
                seek = true;
                seekTarget = s.seekTo;
                s.seekWanted = false;
            }
            wantPaused = s.paused;
        }
        if (seek) {
            doSeek(seekTarget);
            eof = false;
        }
        const bool soundOn = s.clock.OnSound(); // only this thread changes it
        // The output is paused or resumed only when the wanted pause changes.
        if (soundOn && wantPaused != soundPaused) {
            m_sound->SetPaused(wantPaused);
            soundPaused = wantPaused;
        }
        if (soundOn && m_sound->Failed()) {
            // The device went away: the wall clock goes on from where the sound was.
            std::lock_guard lk(s.m);
            s.clock.LoseSound();
            // With no output left, the pending chunks are dropped; takeSound queues none while the
            // clock is off sound.
            m_pending.clear();
            m_pendingFrames = 0;
        }
        pumpSound();
        // At eof the loop keeps pumping sound until atEnd says all was drawn and heard.
        if (eof && atEnd()) {
            s.state = PreviewPlayer::Stopped;
            s.CloseSound();
            return m_events.ended ? job::Event(m_events.ended) : nothing;
        }
        {
            std::unique_lock lk(s.m);
            const double clock = s.clock.Now();
            // The position follows the clock only while playing and paced, held to the length when
            // it is known.
            if (s.state == PreviewPlayer::Playing && m_opt.paced)
                s.position = s.length > 0 ? std::min(clock, double(s.length)) : clock;
            // Paced, sound is wanted while less than 0.6 s is decoded ahead of the clock and under
            // a second of frames is pending: clock 10.0 and decoded until 10.7 gives 0.7, so no
            // sound is needed.
            const bool needPicture = s.hasPicture && !eof && s.packets.size() < kMaxPackets &&
                                     (!m_opt.paced || s.QueuedPictureSpan() < kPictureAhead);
            const bool needSound = s.hasSound && !eof &&
                                   (!m_opt.paced || (m_soundDecodedUntil - clock < kSoundAhead &&
                                                     m_pendingFrames < size_t(m_rate)));
            if (!(needPicture || needSound) || s.packetBytes > kMaxPacketBytes) {
                // A notify of cv ends the wait early.
                s.cv.wait_for(lk, std::chrono::milliseconds(10));
                continue;
            }
        }
        const int r = m_in.Read(pkt.get());
        if (r < 0) {
            // The end, or damage that reading cannot get past: what was read plays out.
            eof = true;
            // A null packet drains the decoder and the graph of what they hold.
            if (s.hasSound) decodeSound(nullptr);
            if (s.hasPicture) {
                std::lock_guard lk(s.m);
                // The End mark tells the picture thread no more packets come.
                s.packets.push_back({PlaybackState::QueuedPacket::End, nullptr});
            }
            s.cv.notify_all();
            continue;
        }
        if (pkt->stream_index == m_pictureIndex) {
            // Falls back to dts; with neither, seconds stays NaN and QueuedPictureSpan counts such
            // packets at 25 a second.
            const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            PlaybackState::QueuedPacket q;
            q.seconds = ts != AV_NOPTS_VALUE ? av::Seconds(ts, m_in.Stream(m_pictureIndex)->time_base) : NAN;
            q.packet = av::MakePacket();
            if (q.packet) {
                // The packet's data moves into the queue entry; when no packet can be made, that
                // picture packet is dropped.
                av_packet_move_ref(q.packet.get(), pkt.get());
                std::lock_guard lk(s.m);
                s.packetBytes += size_t(q.packet->size);
                s.packets.push_back(std::move(q));
            }
            s.cv.notify_all();
        } else if (pkt->stream_index == m_soundIndex) {
            decodeSound(pkt.get());
        }
        av_packet_unref(pkt.get());
    }
    return nothing;
}

void PreviewReader::doSeek(double t) {
    PlaybackState& s = m_state;
    // Seeks to the key frame before t; sound and pictures before t are passed over by takeSound
    // and the picture thread.
    m_in.SeekBefore(t);
    if (s.hasSound) {
        m_soundDecoder.Flush();
        // The graph is rebuilt on the next decoded frame.
        m_graphBuilt = false;
    }
    m_pending.clear();
    m_pendingFrames = 0;
    m_soundTarget = t;
    m_soundDecodedUntil = t;
    // Flushing restarts Heard from 0, matching the clock's SeekTo clearing what was written.
    if (s.clock.OnSound()) m_sound->Flush();
    {
        std::lock_guard lk(s.m);
        s.packets.clear();
        s.packetBytes = 0;
        s.packets.push_back({PlaybackState::QueuedPacket::Flush, nullptr});
        // The Flush mark and the new serial let the picture thread drop what it held from before
        // the seek.
        ++s.serial;
        s.target = t;
        s.pictureDone = false;
        s.pictureEnd = t;
        s.clock.SeekTo(t);
        // A paused seek has one picture of the new place drawn.
        if (s.paused) s.showOne = true;
    }
    s.cv.notify_all();
}

// The file was read to its end: true once all of it was seen and heard.
bool PreviewReader::atEnd() {
    PlaybackState& s = m_state;
    std::lock_guard lk(s.m);
    if (s.hasPicture && !s.pictureDone) return false;
    // Unpaced, the end comes once the last picture is drawn; paced, every pending chunk must also
    // be written and the clock within 50 ms of both the decoded sound's end and the last picture's
    // end.
    if (!m_opt.paced) return true;
    if (!m_pending.empty()) return false;
    const double clock = s.clock.Now();
    if (s.hasSound && clock < m_soundDecodedUntil - 0.05) return false;
    return !s.hasPicture || clock >= s.pictureEnd - 0.05;
}

void PreviewReader::decodeSound(const AVPacket* packet) {
    // A null packet puts the decoder into draining, so the loop below takes all its remaining
    // frames.
    m_soundDecoder.Send(packet);
    av::FramePtr frame = av::MakeFrame();
    if (!frame) return;
    while (m_soundDecoder.Receive(frame.get()) == 0) {
        filterSound(frame.get());
        av_frame_unref(frame.get());
    }
    // After draining, a null frame flushes the graph and its last output is pulled.
    if (!packet && m_graphBuilt) {
        m_soundGraph.Push(0, nullptr);
        pullSound();
    }
}

// Builds a new graph for format f; on failure m_graphBuilt stays false and the next frame tries
// again.
bool PreviewReader::buildSoundGraph(const AudioFrameFormat& f) {
    m_soundGraph = FilterGraph(1);
    m_soundGraph.AddAudioInput("in", f);
    m_soundGraph.AddOutput("out", false);
    FilterChain chain;
    chain.Add(FilterStep("aresample").Arg("sample_rate", m_rate));
    chain.Add(FilterStep("aformat")
                  .Arg("sample_fmts", "s16")
                  .Arg("sample_rates", m_rate)
                  .Arg("channel_layouts", m_channels == 1 ? "mono" : "stereo"));
    m_graphInput = f;
    m_graphBuilt = m_soundGraph.Build(FilterDescription(std::move(chain)));
    return m_graphBuilt;
}

void PreviewReader::filterSound(AVFrame* frame) {
    AudioFrameFormat f;
    f.sampleRate = frame->sample_rate;
    f.sampleFormat = AVSampleFormat(frame->format);
    f.layout = av::ChannelLayout::Named(frame->ch_layout);
    f.timeBase = m_in.Stream(m_soundIndex)->time_base;
    // Frames without a rate or channels are passed over.
    if (f.sampleRate <= 0 || f.layout.Channels() <= 0) return;
    // A file whose sound changes its format on the way gets a graph for the new one.
    const bool same = m_graphBuilt && f.sampleRate == m_graphInput.sampleRate &&
                      f.sampleFormat == m_graphInput.sampleFormat &&
                      av_channel_layout_compare(&f.layout.get(), &m_graphInput.layout.get()) == 0;
    if (!same && !buildSoundGraph(f)) return;
    if (m_soundGraph.Push(0, frame) < 0) return;
    pullSound();
}

void PreviewReader::pullSound() {
    av::FramePtr out = av::MakeFrame();
    if (!out) return;
    while (m_soundGraph.Pull(0, out.get()) == 0) {
        takeSound(out.get());
        av_frame_unref(out.get());
    }
}

void PreviewReader::takeSound(const AVFrame* out) {
    // t is seconds from the file's start, in the graph's output time base.
    double t = av::Seconds(out->pts, m_soundGraph.OutputTimeBase(0)) - m_fileStart;
    int n = out->nb_samples;
    const auto* samples = reinterpret_cast<const int16_t*>(out->data[0]);
    const double end = t + double(n) / m_rate;
    // Advanced even for frames skipped below, so the clock's lead check counts them.
    m_soundDecodedUntil = std::max(m_soundDecodedUntil, end);
    if (end <= m_soundTarget) return; // decoding forward to the place sought
    if (t < m_soundTarget) {
        // With target 5.0, t 4.9 and rate 48000, lround(0.1 × 48000) = 4800 frames are skipped,
        // the pointer moving 4800 × channels samples.
        const int skip = std::clamp(int(std::lround((m_soundTarget - t) * m_rate)), 0, n);
        samples += size_t(skip) * m_channels;
        n -= skip;
        t = m_soundTarget;
    }
    if (!m_state.clock.OnSound() || n <= 0) return; // no device: decoded for the clock only
    SoundChunk c;
    c.samples.assign(samples, samples + size_t(n) * m_channels);
    c.seconds = t;
    m_pendingFrames += size_t(n);
    m_pending.push_back(std::move(c));
}

// Writes the front chunk from c.taken on, and stops at a partial write, the output being full for
// now.
void PreviewReader::pumpSound() {
    PlaybackState& s = m_state;
    while (s.clock.OnSound() && !m_pending.empty()) {
        SoundChunk& c = m_pending.front();
        const size_t frames = c.samples.size() / m_channels - c.taken;
        const size_t took = m_sound->Write(c.samples.data() + c.taken * m_channels, frames);
        if (took > 0) {
            std::lock_guard lk(s.m);
            // The media time of the first frame written: with rate 48000 and 2400 frames taken
            // before, c.seconds + 0.05.
            s.clock.Wrote(c.seconds + double(c.taken) / m_rate, double(took) / m_rate);
        }
        c.taken += took;
        m_pendingFrames -= took;
        if (c.taken < c.samples.size() / m_channels) break;
        m_pending.pop_front();
    }
}

} // namespace rb::media
