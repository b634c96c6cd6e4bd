#include "StagePipeline.h"

#include "ConvertErrors.h"
#include "ConvertMessages.h"
#include "ConvertReporter.h"
#include "SizeBudget.h"
#include "SourceRange.h"
#include "StreamPlan.h"
#include "media/av/Timestamps.h"
#include "media/pipeline/Demuxer.h"
#include "media/pipeline/Muxer.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

namespace rb::media {

namespace {

// Takes from `queue` until its end, handing each item to `each`; false when stopped.
template <typename T, typename Each> bool takeAll(StageQueue<T>& queue, Each each) {
    T item;
    for (;;) {
        const auto r = queue.Take(item);
        if (r == StageQueue<T>::Pop::End) return true;
        if (r != StageQueue<T>::Pop::Item || !each(item)) return false;
    }
}

} // namespace

StagePipeline::StagePipeline(const Parts& parts) : m_p(parts) {}

bool StagePipeline::aborted() const {
    return m_p.report.Aborted();
}

// The first failure is reported; the stages running beside it stop.
bool StagePipeline::fail(int code, const std::string& text) {
    m_p.report.Fail(code, text);
    haltStages();
    return false;
}

bool StagePipeline::Prepare() {
    m_packet = av::MakePacket();
    if (!m_packet) return fail(kEncodeFailed, "Out of memory.");
    for (auto& st : m_p.plan.Streams()) {
        st->outTb = st->ost->time_base;
        st->outIndex = st->ost->index;
        if (st->enc.Context()) st->encTb = st->enc.Context()->time_base;
        st->decoded = av::MakeFrame();
        st->filtered = av::MakeFrame();
        st->encoded = av::MakePacket();
        if (!st->decoded || !st->filtered || !st->encoded) return fail(kEncodeFailed, "Out of memory.");
    }
    return true;
}

bool StagePipeline::Run(bool sideBySide) {
    if (sideBySide) return runSideBySide();
    if (!pump()) return false;
    return m_limitReached || drain();
}

// ---- The stages' work ----

bool StagePipeline::allEnded() const {
    for (const auto& st : m_p.plan.Streams())
        if (!st->ended) return false;
    return true;
}

bool StagePipeline::pump() {
    AVPacket* pkt = m_packet.get();
    while (!aborted() && !m_limitReached && !allEnded()) {
        const int r = m_p.source.Read(pkt);
        if (r < 0) {
            if (aborted()) return false;
            if (m_p.source.ReadFailed(r))
                return fail(
                    kDecodeFailed,
                    Lines({"Reading the source failed part-way.", m_p.report.SourceLine(),
                           m_p.source.SourceError().empty() ? av::ErrorText(r) : m_p.source.SourceError()}));
            m_readToEnd = true;
            break; // the end, or damaged data at the end: keep what was read, as players do
        }
        ConvertStream* st = m_p.plan.ForInput(pkt->stream_index);
        bool ok = true;
        if (st && !st->ended) {
            if (st->copy) {
                ok = copyPacket(*st, pkt);
            } else if (m_overlap) {
                av::PacketPtr moved = av::MakePacket();
                if (!moved) return fail(kEncodeFailed, "Out of memory.");
                av_packet_move_ref(moved.get(), pkt);
                ok = st->toDecoder.Push(std::move(moved));
            } else {
                st->dec.Send(pkt);
                ok = receiveFrames(*st);
            }
        }
        av_packet_unref(pkt);
        if (!ok) return false;
    }
    return !aborted();
}

bool StagePipeline::copyPacket(ConvertStream& st, AVPacket* pkt) {
    const AVRational tb = st.ist->time_base;
    switch (m_p.range.ForCopy(pkt, tb, st.video, &st.started)) {
    case SourceRange::Copied::Skip:
        return true;
    case SourceRange::Copied::End:
        st.ended = true;
        return true;
    case SourceRange::Copied::Take:
        break;
    }
    const int64_t offset = av::Timestamp(m_p.range.Start(), tb);
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= offset;
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts -= offset;
    av_packet_rescale_ts(pkt, tb, st.outTb);
    pkt->stream_index = st.outIndex;
    pkt->pos = -1;
    ++st.packetsCopied;
    if (!st.bsf) return deliverPacket(st, pkt);
    // The filter keeps the time base; the packet is already in the output's.
    int r = av_bsf_send_packet(st.bsf.get(), pkt);
    while (r >= 0 && !m_limitReached) {
        r = av_bsf_receive_packet(st.bsf.get(), st.encoded.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r >= 0 && !deliverPacket(st, st.encoded.get())) return false;
    }
    if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF)
        return fail(kEncodeFailed,
                    Lines({"The copied video cannot be rewritten for the container.", av::ErrorText(r)}));
    return true;
}

bool StagePipeline::receiveFrames(ConvertStream& st) {
    while (!m_limitReached && !aborted()) {
        if (st.dec.Receive(st.decoded.get()) < 0)
            return true; // none ready, or a damaged one: on with the next packet
        if (!filterFrame(st, st.decoded.get())) return false;
    }
    return true;
}

// A decoded frame, on to the filters unless it is past the range's end.
bool StagePipeline::filterFrame(ConvertStream& st, AVFrame* frame) {
    if (st.ended || m_p.range.PastEnd(av::Seconds(frame->pts, st.ist->time_base))) {
        st.ended = true;
        av_frame_unref(frame);
        return true;
    }
    if (m_overlap) {
        av::FramePtr moved = av::MakeFrame();
        if (!moved) return fail(kEncodeFailed, "Out of memory.");
        av_frame_move_ref(moved.get(), frame);
        return st.toFilters.Push(std::move(moved));
    }
    return graphFrame(st, frame);
}

bool StagePipeline::graphFrame(ConvertStream& st, AVFrame* frame) {
    const int r = st.graph.Push(0, frame);
    av_frame_unref(frame);
    if (r < 0)
        return fail(kEncodeFailed,
                    Lines({std::string("The ") + st.kind() + " filters refused a frame.", av::ErrorText(r)}));
    return pullFiltered(st);
}

bool StagePipeline::pullFiltered(ConvertStream& st) {
    const AVRational sinkTb = st.graph.OutputTimeBase(0);
    while (!m_limitReached && !aborted()) {
        const int r = st.graph.Pull(0, st.filtered.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0)
            return fail(kEncodeFailed,
                        Lines({std::string("The ") + st.kind() + " filters stopped.", av::ErrorText(r)}));
        if (!encodeFiltered(st, sinkTb)) return false;
    }
    return true;
}

// Encodes the frame just pulled from the stream's filters.
bool StagePipeline::encodeFiltered(ConvertStream& st, AVRational sinkTb) {
    AVFrame* f = st.filtered.get();
    if (f->pts != AV_NOPTS_VALUE) f->pts = av_rescale_q(f->pts, sinkTb, st.encTb);
    // A range begins with a picture of its own: its first frame is a key frame.
    if (st.video) f->pict_type = st.framesEncoded++ == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    const bool ok = deliverFrame(st, f);
    av_frame_unref(f);
    return ok;
}

// Sends a frame to the encoder (nullptr: the end) and writes what comes out, until the
// size limit is reached.
bool StagePipeline::encodeFrame(ConvertStream& st, AVFrame* frame) {
    bool written = true;
    const int r = st.enc.Encode(
        frame, st.encoded.get(),
        [&](AVPacket* pkt) {
            pkt->stream_index = st.outIndex;
            av_packet_rescale_ts(pkt, st.encTb, st.outTb);
            written = deliverPacket(st, pkt);
            return written && !m_limitReached;
        },
        &m_p.abort);
    if (frame && st.video) ++m_videoFrames;
    if (!written || aborted()) return false;
    if (r < 0)
        return fail(kEncodeFailed,
                    Lines({std::string("The ") + st.kind() + " encoder \"" + st.label + "\" stopped.",
                           av::ErrorText(r)}));
    return true;
}

// Into the file while the size budget admits it; the packet is left blank.
bool StagePipeline::writePacket(ConvertStream& st, AVPacket* pkt) {
    if (m_p.budget.Active() && !m_p.budget.Admit(pkt->size)) {
        m_limitReached = true;
        av_packet_unref(pkt);
        return true;
    }
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts != AV_NOPTS_VALUE)
        m_outSeconds =
            std::max(m_outSeconds, av::Seconds(ts + std::max<int64_t>(pkt->duration, 0), st.outTb));
    const int r = m_p.output.Write(pkt);
    if (r < 0) {
        if (aborted()) return false;
        if (const int e = m_p.output.FileError())
            return fail(kDestinationFailed, m_p.report.DestinationError("Writing the output file failed", e));
        return fail(kEncodeFailed,
                    Lines({std::string("The ") + st.kind() + " stream cannot be written into the " +
                               FormatName(m_p.settings.container) + " file.",
                           av::ErrorText(r)}));
    }
    m_wroteAny = true;
    m_p.report.Progress(false, m_outSeconds, m_p.range.Seconds(), m_videoFrames, m_limitReached);
    return true;
}

// What the decoder, the filters and the encoder of a stream still hold at the end.
bool StagePipeline::flushDecoder(ConvertStream& st) {
    if (st.ended) return true;
    st.dec.Send(nullptr);
    return receiveFrames(st);
}

// The filters' input ends where its last frame ends, so that the fps filter keeps that frame.
bool StagePipeline::flushFilters(ConvertStream& st) {
    const int r = st.graph.Push(0, nullptr);
    if (r < 0)
        return fail(kEncodeFailed,
                    Lines({std::string("The ") + st.kind() + " filters stopped.", av::ErrorText(r)}));
    return pullFiltered(st);
}

bool StagePipeline::drain() {
    for (auto& st : m_p.plan.Streams()) {
        if (st->copy) continue;
        if (!flushDecoder(*st)) return false;
        if (m_limitReached || aborted()) break;
        if (!flushFilters(*st)) return false;
        if (m_limitReached || aborted()) break;
        if (!encodeFrame(*st, nullptr)) return false;
        if (m_limitReached || aborted()) break;
    }
    return !aborted();
}

// ---- Between the stages ----

// Hands a finished packet to the writer; the packet is left blank.
bool StagePipeline::deliverPacket(ConvertStream& st, AVPacket* pkt) {
    if (!m_overlap) return writePacket(st, pkt);
    Written w{&st, av::MakePacket()};
    if (!w.packet) return fail(kEncodeFailed, "Out of memory.");
    av_packet_move_ref(w.packet.get(), pkt);
    return m_written->Push(std::move(w));
}

// Hands a filtered frame to the encoder; the frame is left blank.
bool StagePipeline::deliverFrame(ConvertStream& st, AVFrame* frame) {
    if (!m_overlap) return encodeFrame(st, frame);
    av::FramePtr moved = av::MakeFrame();
    if (!moved) return fail(kEncodeFailed, "Out of memory.");
    av_frame_move_ref(moved.get(), frame);
    return st.toEncoder.Push(std::move(moved));
}

// Stops every stage: each one's next wait returns at once.
void StagePipeline::haltStages() {
    if (!m_overlap) return;
    m_written->Cancel();
    for (auto& st : m_p.plan.Streams()) {
        st->toDecoder.Cancel();
        st->toFilters.Cancel();
        st->toEncoder.Cancel();
    }
}

template <typename Body> std::thread StagePipeline::stageThread(Body body) {
    return std::thread([this, body] {
        try {
            if (!body()) haltStages();
        } catch (const std::exception& e) {
            fail(kEncodeFailed, Lines({"The conversion stopped unexpectedly.", e.what()}));
        }
    });
}

bool StagePipeline::readStage() {
    const bool ok = pump();
    for (auto& st : m_p.plan.Streams())
        if (!st->copy) st->toDecoder.Close();
    m_written->Close(); // the copied streams' packets
    return ok;
}

bool StagePipeline::decodeStage(ConvertStream& st) {
    const bool ok = takeAll(st.toDecoder, [&](av::PacketPtr& p) {
        if (st.ended) return true; // past the range: the filters want no more
        st.dec.Send(p.get());
        av_packet_unref(p.get());
        return receiveFrames(st);
    });
    if (!ok || !flushDecoder(st)) return false;
    st.toFilters.Close();
    return true;
}

bool StagePipeline::filterStage(ConvertStream& st) {
    const bool ok = takeAll(st.toFilters, [&](av::FramePtr& f) { return graphFrame(st, f.get()); });
    if (!ok || !flushFilters(st)) return false;
    st.toEncoder.Close();
    return true;
}

bool StagePipeline::encodeStage(ConvertStream& st) {
    const bool ok = takeAll(st.toEncoder, [&](av::FramePtr& f) { return encodeFrame(st, f.get()); });
    if (!ok || !encodeFrame(st, nullptr)) return false;
    m_written->Close();
    return true;
}

bool StagePipeline::runSideBySide() {
    auto& streams = m_p.plan.Streams();
    int producers = 1; // the reader, for the copied streams
    for (const auto& st : streams)
        if (!st->copy) ++producers;
    StageQueue<Written> written(kPacketsWaiting * streams.size(), producers);
    m_written = &written;
    m_overlap = true;
    std::vector<std::thread> stages;
    stages.push_back(stageThread([this] { return readStage(); }));
    for (auto& st : streams) {
        if (st->copy) continue;
        ConvertStream* s = st.get();
        stages.push_back(stageThread([this, s] { return decodeStage(*s); }));
        stages.push_back(stageThread([this, s] { return filterStage(*s); }));
        stages.push_back(stageThread([this, s] { return encodeStage(*s); }));
    }
    // An abort is looked for every hundredth of a second by a watcher of its own; once seen,
    // every stage's wait ends at once, so the queues' waits stay plain ones.
    std::atomic<bool> over = false;
    std::thread watcher([this, &over] {
        while (!over.load() && !aborted())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (aborted()) haltStages();
    });
    for (;;) {
        Written w;
        const auto r = written.Take(w);
        if (aborted()) {
            haltStages();
            break;
        }
        if (r != StageQueue<Written>::Pop::Item) break;
        if (!writePacket(*w.stream, w.packet.get()) || m_limitReached) {
            haltStages();
            break;
        }
    }
    for (std::thread& t : stages)
        t.join();
    over = true;
    watcher.join();
    m_overlap = false;
    m_written = nullptr;
    m_p.report.GivePending();
    return !m_p.report.Failed() && !aborted();
}

} // namespace rb::media
