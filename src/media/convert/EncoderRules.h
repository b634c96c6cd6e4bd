#pragma once
// Inside rb_media only: what each encoder and container can take, and how a wanted value is
// moved to the nearest one they can. Every function that may change a value says so through
// `note` (empty when the value stayed), which the converter reports as a warning.
#include "media/av/Libav.h"
#include "media/pipeline/FilterDescription.h"

#include <string>
#include <vector>

namespace rb::media::av {

// True when the container can hold a stream of the codec. Raw and program-stream muxers that
// would accept anything are held to the codecs they are made for.
bool ContainerTakes(const AVOutputFormat* format, AVCodecID codec);

// The metadata key the container uses for the author: "artist" in most, "author" in ASF and
// in 3GPP files, whose author box is "auth" ("artist" would go to the performer box).
const char* AuthorKey(const std::string& muxer);

// --- Picture ---
struct FrameSize {
    int width = 0, height = 0;           // the frame
    int innerWidth = 0, innerHeight = 0; // the picture inside it (letterbox), else the frame
};
// Moves the frame to a size the encoder can take: H.263's five picture sizes, H.263+'s
// multiples of four, even sizes for the 4:2:0 encoders, the largest sizes.
FrameSize AdaptFrameSize(const AVCodec* encoder, FrameSize size, std::string* note);
// Where the picture goes in the frame: as large as the frame's picture area lets it be
// without changing its shape, centred, the rest left black. `frameSar` is the shape of the
// frame's pixels, `pictureDar` the shape the picture is shown with. Sizes are even; a gap
// of a pixel or two (or under 1%) is filled rather than shown as a thin bar.
struct PictureFit {
    int width = 0, height = 0;
};
PictureFit FitPicture(int areaWidth, int areaHeight, AVRational frameSar, AVRational pictureDar);
// The filters that turn a picture the way its display matrix says players show it (none for
// an upright picture); `quarterTurn` is set when width and height change places.
std::vector<FilterStep> OrientationFilters(const int32_t* displayMatrix, bool* quarterTurn);
// The Simple Profile level an MPEG-4 part 2 stream needs for its size, frame rate, peak
// bitrate (0 when not known) and rate buffer (bits, 0 when not set): 1 to 6, 4 for 4a.
int Mpeg4SimpleLevel(int width, int height, AVRational fps, int64_t peakBitrate, int64_t bufferBits);
// The nearest frame rate the encoder can take (MPEG-1 and MPEG-2 have a fixed list).
AVRational AdaptFrameRate(const AVCodec* encoder, AVRational rate, std::string* note);
// The pixel format for the encoder: the source's when it can take it, else 4:2:0 when it
// can, else the nearest of its list. Notes when the source's format could not be kept.
AVPixelFormat ChoosePixelFormat(const AVCodec* encoder, AVPixelFormat source, std::string* note);
// True for encoders of the MPEG family that take a fixed quantiser and qmin/qmax.
bool UsesMpegQuantiser(const AVCodec* encoder);
// A bitrate that gives a fair picture for the size and rate, in bits per second.
int64_t DefaultVideoBitrate(const AVCodec* encoder, int width, int height, double fps);

// --- Sound ---
int AdaptSampleRate(const AVCodec* encoder, const AVOutputFormat* format, int rate, std::string* note);
// Fills `layout` with the channel layout the encoder and container take nearest to `wanted`.
void AdaptChannels(const AVCodec* encoder, const AVOutputFormat* format, const AVChannelLayout& wanted,
                   AVChannelLayout* layout, std::string* note);
// The sample format for the encoder: `wanted` (packed or planar, as the encoder takes it) when
// one is asked for and the encoder takes it, else the source's when it can, else the
// encoder's first.
AVSampleFormat ChooseSampleFormat(const AVCodec* encoder, AVSampleFormat source,
                                  AVSampleFormat wanted = AV_SAMPLE_FMT_NONE);
// The bitrates to open an encoder with in turn: the wanted one, then the standard ones nearest
// to it, then 0 (the encoder's own choice), since some encoders take only certain bitrates
// (MP2's table, Vorbis' range for the rate and channels). Only `wanted` for 0.
std::vector<int64_t> AudioBitratesToTry(int64_t wanted);
// The bitrate used when none is set, in bits per second; 0 for PCM.
int64_t DefaultAudioBitrate(const AVCodec* encoder, int channels);
bool IsPcm(AVCodecID id);
// Another PCM codec the container takes, nearest to `wanted`; AV_CODEC_ID_NONE when none.
AVCodecID NearestPcmFor(const AVOutputFormat* format, AVCodecID wanted);

} // namespace rb::media::av
