#include "PictureLayout.h"

#include "EncoderRules.h"
#include "media/av/Timestamps.h"

namespace rb::media {

namespace {

// The source's picture as players show it: its size and shape once turned upright.
struct ShownPicture {
    std::vector<FilterStep> turn;
    int width = 0, height = 0;
    AVRational sar{1, 1};
    AVRational dar{1, 1};
};

ShownPicture Shown(const SourcePicture& source) {
    ShownPicture shown;
    bool quarterTurn = false;
    shown.turn = av::OrientationFilters(source.displayMatrix, &quarterTurn);
    shown.width = source.width;
    shown.height = source.height;
    shown.sar = av::Valid(source.sampleAspect) ? source.sampleAspect : AVRational{1, 1};
    if (quarterTurn) {
        std::swap(shown.width, shown.height);
        shown.sar = {shown.sar.den, shown.sar.num};
    }
    av_reduce(&shown.dar.num, &shown.dar.den, int64_t(shown.width) * shown.sar.num,
              int64_t(shown.height) * shown.sar.den, 1 << 20);
    return shown;
}

// Turning, scaling into the area, the bars out to the frame, the pixels' shape and format.
std::vector<FilterStep> Steps(ShownPicture shown, int frameWidth, int frameHeight, int areaWidth,
                              int areaHeight, AVRational sar, AVPixelFormat pixfmt) {
    const av::PictureFit fit = av::FitPicture(areaWidth, areaHeight, sar, shown.dar);
    std::vector<FilterStep> steps = std::move(shown.turn);
    steps.push_back(FilterStep("scale").Arg("w", fit.width).Arg("h", fit.height));
    if (fit.width != frameWidth || fit.height != frameHeight)
        steps.push_back(FilterStep("pad")
                            .Arg("width", frameWidth)
                            .Arg("height", frameHeight)
                            .Arg("x", ((frameWidth - fit.width) / 2) & ~1)
                            .Arg("y", ((frameHeight - fit.height) / 2) & ~1)
                            .Arg("color", "black"));
    steps.push_back(FilterStep("setsar").Arg("r", av::RatioText(sar)).Arg("max", 65535));
    steps.push_back(FilterStep("format").Arg("pix_fmts", av_get_pix_fmt_name(pixfmt)));
    return steps;
}

} // namespace

std::vector<FilterStep> FitIntoArea(const SourcePicture& source, int width, int height, AVRational sar,
                                    AVPixelFormat pixelFormat) {
    return Steps(Shown(source), width, height, width, height, sar, pixelFormat);
}

PictureLayout LayOutPicture(const VideoSettings& v, const AVCodec* enc, const SourcePicture& source,
                            std::vector<std::string>* notes) {
    std::string note;
    auto warn = [&] {
        if (!note.empty()) notes->push_back(note);
        note.clear();
    };
    PictureLayout layout;
    ShownPicture shown = Shown(source);

    // The frame and the shape of its pixels: a display aspect the settings name holds whatever
    // size the encoder needs; otherwise a fixed size has square pixels and the source's size
    // keeps the source's pixels.
    av::FrameSize size;
    const bool fixed = v.width > 0 && v.height > 0;
    AVRational frameSar = fixed ? AVRational{1, 1} : shown.sar;
    if (fixed)
        size = {v.width, v.height, v.pictureWidth > 0 ? v.pictureWidth : v.width,
                v.pictureHeight > 0 ? v.pictureHeight : v.height};
    else
        size = {shown.width, shown.height, shown.width, shown.height};
    size = av::AdaptFrameSize(enc, size, &note);
    warn();
    if (v.displayAspect.IsSet())
        av_reduce(&frameSar.num, &frameSar.den, int64_t(v.displayAspect.num) * size.height,
                  int64_t(v.displayAspect.den) * size.width, 65535);

    const AVRational wantedRate =
        v.frameRate.IsSet() ? AVRational{v.frameRate.num, v.frameRate.den} : source.frameRate;
    layout.frameRate = av::AdaptFrameRate(enc, wantedRate, &note);
    warn();
    AVRational& rate = layout.frameRate;
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535); // MPEG-4 keeps time in 16 bits
    const AVPixelFormat pixfmt = av::ChoosePixelFormat(enc, source.pixelFormat, &note);
    warn();

    // The picture keeps its shape inside the frame's picture area; black fills the rest.
    layout.steps =
        Steps(std::move(shown), size.width, size.height, size.innerWidth, size.innerHeight, frameSar, pixfmt);
    layout.frameWidth = size.width;
    layout.frameHeight = size.height;
    layout.areaWidth = size.innerWidth;
    layout.areaHeight = size.innerHeight;
    layout.frameSar = frameSar;
    layout.pixelFormat = pixfmt;
    return layout;
}

} // namespace rb::media
