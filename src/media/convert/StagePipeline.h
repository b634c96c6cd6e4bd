#pragma once
// Inside rb_media only: the stages of one conversion, from reading the source to writing the
// file: reading, and for every encoded stream its decoding, its filters and its encoder (a
// copied stream goes from reading straight to writing). They run one after the other on the
// calling thread, or side by side: each on a thread of its own with small queues between
// them, so that the sound's chain and the picture's never wait for each other and no core
// idles between two pictures, while the calling thread writes the file, in the order the
// packets come, and gives every event. The streams come out the same either way.
#include "media/av/MediaInternal.h"

#include "ConvertSettings.h"
#include "ConvertStream.h"
#include "media/av/Libav.h"
#include "media/pipeline/StageQueue.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace rb::media {

class ConvertReporter;
class Demuxer;
class Muxer;
class SizeBudget;
class SourceRange;
class StreamPlan;

class StagePipeline {
public:
    struct Parts {
        const ConvertSettings& settings;
        Demuxer& source;
        Muxer& output;
        StreamPlan& plan;
        const SourceRange& range;
        SizeBudget& budget;
        ConvertReporter& report;
        const std::atomic<bool>& abort;
    };
    explicit StagePipeline(const Parts& parts);

    // Once the output's streams are set up: each stream's own frames and packets, and the
    // reader's. False once reported.
    bool Prepare();
    // Every stage to the end of the range, or to the size limit; `sideBySide` runs them on
    // threads of their own. False once reported, or aborted.
    bool Run(bool sideBySide);

    bool LimitReached() const { return m_limitReached; }
    // The output's time reached by the packets written.
    double OutSeconds() const { return m_outSeconds; }
    int64_t VideoFrames() const { return m_videoFrames; }
    bool WroteAny() const { return m_wroteAny; }
    // Reading stopped at the end of the data, not at the range's end.
    bool ReadToEnd() const { return m_readToEnd; }

private:
    struct Written {
        ConvertStream* stream = nullptr;
        av::PacketPtr packet;
    };

    bool aborted() const;
    bool fail(int code, const std::string& text);

    // ---- The stages' work ----
    bool allEnded() const;
    bool pump();
    bool copyPacket(ConvertStream& st, AVPacket* pkt);
    bool receiveFrames(ConvertStream& st);
    bool filterFrame(ConvertStream& st, AVFrame* frame);
    bool graphFrame(ConvertStream& st, AVFrame* frame);
    bool pullFiltered(ConvertStream& st);
    bool encodeFiltered(ConvertStream& st, AVRational sinkTb);
    bool encodeFrame(ConvertStream& st, AVFrame* frame);
    bool writePacket(ConvertStream& st, AVPacket* pkt);
    bool flushDecoder(ConvertStream& st);
    bool flushFilters(ConvertStream& st);
    bool drain();

    // ---- Between the stages ----
    bool deliverPacket(ConvertStream& st, AVPacket* pkt);
    bool deliverFrame(ConvertStream& st, AVFrame* frame);
    void haltStages();
    template <typename Body> std::thread stageThread(Body body);
    bool readStage();
    bool decodeStage(ConvertStream& st);
    bool filterStage(ConvertStream& st);
    bool encodeStage(ConvertStream& st);
    bool runSideBySide();

    Parts m_p;
    av::PacketPtr m_packet; // the reader's
    bool m_readToEnd = false;
    double m_outSeconds = 0;
    std::atomic<int64_t> m_videoFrames = 0;
    std::atomic<bool> m_limitReached = false;
    bool m_wroteAny = false;
    bool m_overlap = false; // the stages run side by side (set while they do)
    StageQueue<Written>* m_written = nullptr;
};

} // namespace rb::media
