/*
 * Decides whether the source's picture and sound are left out, copied or encoded, and with which
 * encoder, gathering warnings and, on failure, an error. Both public functions run choose first: a
 * copy stays a copy only when the container takes the source codec; otherwise the first encoder
 * this build has is used. Video then warns of settings and rotation a copy loses, and rejects an
 * encoder the container cannot hold. Audio instead swaps in a PCM variant the container takes.
 */
#include "EncoderChoice.h"

#include "ConvertErrors.h"
#include "ConvertMessages.h"
#include "EncoderRules.h"

namespace rb::media {

namespace {

// The first of the encoders this build has.
const AVCodec* firstEncoder(const std::vector<std::string>& names) {
    // Names are tried in list order; an empty list, or one naming no encoder this build has, gives
    // nullptr.
    for (const std::string& n : names)
        if (const AVCodec* c = avcodec_find_encoder_by_name(n.c_str())) return c;
    return nullptr;
}

// Marks the choice as not kept but leaves its notes, encoder and label, so callers get the
// warnings gathered so far along with the error.
EncoderChoice failed(EncoderChoice c, int code, std::string error) {
    c.keep = false;
    c.errorCode = code;
    c.error = std::move(error);
    return c;
}

// The steps both kinds share. `kind` is "video" or "audio", `matter` "video" or "sound".
template <typename Settings>
EncoderChoice choose(const Settings& wanted, const ContainerSettings& container, const AVOutputFormat* format,
                     const AVStream* source, const char* kind, const char* matter) {
    EncoderChoice c;
    c.keep = true;
    // No source stream: a stream the conversion makes itself, which is always encoded.
    const AVCodecID sourceCodec = source ? source->codecpar->codec_id : AV_CODEC_ID_NONE;
    // A copy needs a real source stream whose codec the container takes; anything else falls
    // through to encoding.
    if (wanted.action == StreamAction::Copy) {
        // An effects script's frames are already decoded: there is nothing to copy.
        if (source && sourceCodec != AV_CODEC_ID_WRAPPED_AVFRAME && av::ContainerTakes(format, sourceCodec)) {
            c.copy = true;
            c.label = avcodec_get_name(sourceCodec);
            return c;
        }
        c.encoder = firstEncoder(wanted.encoders);
        // The note is given only when an encoder was found for a real source; with none, the
        // general failure below names the format instead.
        if (c.encoder && source)
            c.notes.push_back("The " + FormatName(container) + " format cannot hold the source's " +
                              avcodec_get_name(sourceCodec) + " " + matter + "; it is converted to " +
                              c.encoder->name + ".");
    } else {
        c.encoder = firstEncoder(wanted.encoders);
        // A named codec with no encoder fails with its own message, naming the first encoder the
        // list would have tried; with no codec name, the general message below applies.
        if (!c.encoder && !wanted.codecName.empty())
            return failed(
                std::move(c), kCodecUnavailable,
                Lines({std::string("The ") + kind + " codec \"" + wanted.codecName +
                           "\" has no encoder in this build.",
                       "Encoder: " + (wanted.encoders.empty() ? std::string() : wanted.encoders.front())}));
    }
    if (!c.encoder)
        return failed(
            std::move(c), kCodecUnavailable,
            Lines({std::string("No ") + kind + " encoder for the destination format is in this build.",
                   FormatLine(container)}));
    // The user's codec name labels only a stream they asked to encode; a copy that turned into an
    // encode is labelled by the encoder's own name.
    c.label = wanted.action == StreamAction::Encode && !wanted.codecName.empty() ? wanted.codecName
                                                                                 : c.encoder->name;
    return c;
}

std::string cannotHold(const ContainerSettings& container, const char* kind, const std::string& label) {
    return Lines(
        {"The " + FormatName(container) + " format cannot hold the " + kind + " codec \"" + label + "\".",
         std::string("Choose another ") + kind + " codec or destination format."});
}

} // namespace

EncoderChoice ChooseVideoEncoder(const VideoSettings& wanted, const ContainerSettings& container,
                                 const AVOutputFormat* format, const AVStream* source) {
    // Returns a default choice, with keep false and no error, so the output simply has no picture.
    if (wanted.action == StreamAction::Drop || container.audioOnly) return {};
    EncoderChoice c = choose(wanted, container, format, source, "video", "video");
    if (c.copy) {
        if (wanted.width > 0 || wanted.frameRate.IsSet() || wanted.displayAspect.IsSet())
            c.notes.push_back("The video stream is copied as it is; the picture size, frame rate and aspect "
                              "settings do not apply to it.");
        // Only the QuickTime family keeps a display matrix.
        const std::string& m = container.muxer;
        bool quarterTurn = false;
        // A non-empty filter list means the source's display matrix asks for a turn or flip, which
        // a copy into any other muxer loses.
        if (!av::OrientationFilters(av::DisplayMatrix(source), &quarterTurn).empty() && m != "mov" &&
            m != "mp4" && m != "3gp" && m != "3g2")
            c.notes.push_back("The video stream is copied as it is, and the " + FormatName(container) +
                              " format cannot keep its rotation: players show the picture turned.");
        return c;
    }
    if (c.encoder && !av::ContainerTakes(format, c.encoder->id))
        return failed(std::move(c), kCodecUnavailable, cannotHold(container, "video", c.label));
    return c;
}

EncoderChoice ChooseAudioEncoder(const AudioSettings& wanted, const ContainerSettings& container,
                                 const AVOutputFormat* format, const AVStream* source) {
    if (wanted.action == StreamAction::Drop) return {};
    EncoderChoice c = choose(wanted, container, format, source, "audio", "sound");
    // Returned as it is when copied, when choose already failed, or when the container takes the
    // encoder.
    if (c.copy || !c.encoder || av::ContainerTakes(format, c.encoder->id)) return c;
    // Sample layouts differ only in sign or byte order: write one the container holds.
    const AVCodecID pcm =
        av::IsPcm(c.encoder->id) ? av::NearestPcmFor(format, c.encoder->id) : AV_CODEC_ID_NONE;
    if (pcm == AV_CODEC_ID_NONE)
        return failed(std::move(c), kCodecUnavailable, cannotHold(container, "audio", c.label));
    // NearestPcmFor only returns a codec that avcodec_find_encoder found, so other is not null
    // here.
    const AVCodec* other = avcodec_find_encoder(pcm);
    c.notes.push_back("The " + FormatName(container) + " format cannot hold " + c.encoder->name + " sound; " +
                      other->name + " is written instead.");
    // The label is left as it was, so later messages still name the codec chosen before the swap.
    c.encoder = other;
    return c;
}

} // namespace rb::media
