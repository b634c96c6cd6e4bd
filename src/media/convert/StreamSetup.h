#pragma once
// Inside rb_media only: each planned stream's way into the output. An encoded stream gets its
// filter graph (the range cut, the frame rate or sample rate, the picture's layout or the
// sound's format) and its encoder, opened with the settings' rates; a copied one gets the
// bitstream filter its new container needs. Then each becomes a stream of the file.
#include "media/av/MediaInternal.h"

#include "ConvertSettings.h"
#include "ConvertStream.h"
#include "media/av/Libav.h"
#include "media/pipeline/FilterDescription.h"

namespace rb::media {

class ConvertReporter;
class Demuxer;
class Muxer;
class SourceRange;
class StreamPlan;

class StreamSetup {
public:
    StreamSetup(const ConvertSettings& settings, const AVOutputFormat* format, const Demuxer& in, Muxer& out,
                const SourceRange& range, const StreamPlan& plan, ConvertReporter& report);

    // The filters and the encoder of a stream that is not copied. The sound goes first: the
    // picture's rate under a size limit counts on the sound's. False once reported.
    bool Encode(ConvertStream& st);
    // Adds the stream to the file (with the start codes a copied picture needs there); false
    // once reported.
    bool AddToOutput(ConvertStream& st);

private:
    bool setUpVideo(ConvertStream& st);
    bool setUpAudio(ConvertStream& st);
    int setUpCopy(ConvertStream& st);
    bool buildGraph(ConvertStream& st, FilterChain chain);
    int64_t sourceVideoBitrate(const ConvertStream& st) const;
    int64_t sizeBudget(double fps) const;

    const ConvertSettings& m_s;
    const AVOutputFormat* m_format;
    const Demuxer& m_in;
    Muxer& m_out;
    const SourceRange& m_range;
    const StreamPlan& m_plan;
    ConvertReporter& m_report;
};

} // namespace rb::media
