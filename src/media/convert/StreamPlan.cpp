/*
 * Plans the output's streams from the source's main picture and main sound. Make asks
 * EncoderChoice about each kind, and keep and add turn each choice into warnings, a reported
 * failure, nothing, or a ConvertStream. openDecoders then maps input indexes to the planned
 * streams and opens decoders for the streams that are not copied. It fails if a decoder cannot
 * report a picture size or a sound format. Every failure goes through the reporter. Later, the
 * pipeline routes packets with ForInput, and the sort methods reorder the streams for set-up and
 * for the file.
 */
#include "StreamPlan.h"

#include "ConvertErrors.h"
#include "ConvertMessages.h"
#include "ConvertReporter.h"
#include "EncoderChoice.h"
#include "media/pipeline/Demuxer.h"

#include <algorithm>
#include <string>

namespace rb::media {

StreamPlan::StreamPlan(const ConvertSettings& settings, ConvertReporter& report)
    : m_s(settings), m_report(report) {}

// What becomes of the source's stream `index` (-1 when it has none of the kind).
bool StreamPlan::keep(const Demuxer& in, int index, bool video) {
    // A missing stream of this kind is no error; Make deals with the case where both are missing.
    if (index < 0) return true;
    AVStream* ist = in.Stream(index);
    return add(video ? ChooseVideoEncoder(m_s.video, m_s.container, m_format, ist)
                     : ChooseAudioEncoder(m_s.audio, m_s.container, m_format, ist),
               video, ist);
}

// The choice's notes are told and a stream is planned for it.
bool StreamPlan::add(EncoderChoice choice, bool video, AVStream* ist) {
    // The notes are given even when the choice then fails.
    for (std::string& note : choice.notes)
        m_report.Warn(note);
    if (choice.errorCode) return m_report.Fail(choice.errorCode, choice.error);
    // A choice that leaves the stream out plans nothing, and that still counts as success.
    if (!choice.keep) return true;
    auto st = std::make_unique<ConvertStream>();
    st->video = video;
    st->ist = ist;
    st->copy = choice.copy;
    st->encoder = choice.encoder;
    st->label = choice.label;
    m_streams.push_back(std::move(st));
    return true;
}

bool StreamPlan::openDecoders(const Demuxer& in) {
    for (auto& st : m_streams) {
        // Copied streams are mapped as well, so their packets reach copyPacket. Streams that were
        // left out have no entry, so ForInput returns nullptr and the reader drops their packets.
        m_byInput[st->ist->index] = st.get();
        if (st->copy) continue;
        const int r = st->dec.Open(in, st->ist->index, m_s.threadCount);
        if (r < 0)
            return m_report.Fail(kDecodeFailed, Lines({std::string("The ") + st->kind() +
                                                           " stream of the source cannot be decoded.",
                                                       m_report.SourceLine(), av::ErrorText(r)}));
        const AVCodecContext* dec = st->dec.Context();
        // The size and format are checked on the opened decoder's context, so a source whose
        // header lacks them fails here rather than later.
        if (st->video && (dec->width <= 0 || dec->height <= 0 || dec->pix_fmt == AV_PIX_FMT_NONE))
            return m_report.Fail(kDecodeFailed, Lines({"The picture size of the source is not known.",
                                                       m_report.SourceLine()}));
        if (!st->video && (dec->sample_rate <= 0 || dec->ch_layout.nb_channels <= 0 ||
                           dec->sample_fmt == AV_SAMPLE_FMT_NONE))
            return m_report.Fail(kDecodeFailed, Lines({"The sound format of the source is not known.",
                                                       m_report.SourceLine()}));
    }
    return true;
}

bool StreamPlan::Make(const AVOutputFormat* format, const Demuxer& in) {
    m_format = format;
    const int v = in.MainStream(AVMEDIA_TYPE_VIDEO);
    const int a = in.MainStream(AVMEDIA_TYPE_AUDIO);
    if (!keep(in, v, true) || !keep(in, a, false)) return false;
    // This runs after keep, so an error from an encoder choice is reported before the message
    // about missing streams.
    if (v < 0 && a < 0)
        return m_report.Fail(
            kSourceUnreadable,
            Lines({"The source has no video or audio stream that can be decoded.", m_report.SourceLine()}));
    // Streams exist in the source but every choice left them out; this is told apart from having
    // no stream at all.
    if (m_streams.empty()) {
        std::string why = "The source has no stream that the chosen settings keep.";
        // An audio-only container is given a more precise reason when the source has no sound.
        if (m_s.container.audioOnly && a < 0)
            why = std::string("The source has no sound for the ") + FormatName(m_s.container) + " format.";
        return m_report.Fail(kNothingToConvert, Lines({why, m_report.SourceLine()}));
    }
    return openDecoders(in);
}

ConvertStream* StreamPlan::ForInput(int index) const {
    auto it = m_byInput.find(index);
    return it != m_byInput.end() ? it->second : nullptr;
}

const AVStream* StreamPlan::CopiedPicture() const {
    for (const auto& st : m_streams)
        if (st->video && st->copy) return st->ist;
    return nullptr;
}

const ConvertStream* StreamPlan::Sound() const {
    for (const auto& st : m_streams)
        if (!st->video) return st.get();
    return nullptr;
}

bool StreamPlan::WritesAc3() const {
    for (const auto& st : m_streams)
        if (!st->video && st->ost && st->ost->codecpar->codec_id == AV_CODEC_ID_AC3) return true;
    return false;
}

void StreamPlan::PutSoundFirst() {
    // The stable sort keeps the order within each kind, and the comparator only moves sound ahead
    // of a picture.
    std::stable_sort(m_streams.begin(), m_streams.end(),
                     [](const auto& a, const auto& b) { return !a->video && b->video; });
}

void StreamPlan::PutPictureFirst() {
    std::stable_sort(m_streams.begin(), m_streams.end(),
                     [](const auto& a, const auto& b) { return a->video && !b->video; });
}

} // namespace rb::media
