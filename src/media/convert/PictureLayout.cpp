#include "PictureLayout.h"

#include "EncoderRules.h"
#include "media/av/Timestamps.h"

namespace rb::media {

PictureLayout LayOutPicture(const VideoSettings& v, const AVCodec* enc, const SourcePicture& source,
                            std::vector<std::string>* notes) {
    std::string note;
    auto warn = [&] {
        if (!note.empty()) notes->push_back(note);
        note.clear();
    };
    PictureLayout layout;
    bool quarterTurn = false;
    std::vector<FilterStep> turn = av::OrientationFilters(source.displayMatrix, &quarterTurn);
    int shownW = source.width, shownH = source.height;
    AVRational shownSar = av::Valid(source.sampleAspect) ? source.sampleAspect : AVRational{1, 1};
    if (quarterTurn) {
        std::swap(shownW, shownH);
        shownSar = {shownSar.den, shownSar.num};
    }
    AVRational pictureDar{};
    av_reduce(&pictureDar.num, &pictureDar.den, int64_t(shownW) * shownSar.num,
              int64_t(shownH) * shownSar.den, 1 << 20);

    // The frame and the shape of its pixels: a display aspect the settings name holds whatever
    // size the encoder needs; otherwise a fixed size has square pixels and the source's size
    // keeps the source's pixels.
    av::FrameSize size;
    const bool fixed = v.width > 0 && v.height > 0;
    AVRational frameSar = fixed ? AVRational{1, 1} : shownSar;
    if (fixed)
        size = {v.width, v.height, v.pictureWidth > 0 ? v.pictureWidth : v.width,
                v.pictureHeight > 0 ? v.pictureHeight : v.height};
    else
        size = {shownW, shownH, shownW, shownH};
    size = av::AdaptFrameSize(enc, size, &note);
    warn();
    if (v.displayAspect.IsSet())
        av_reduce(&frameSar.num, &frameSar.den, int64_t(v.displayAspect.num) * size.height,
                  int64_t(v.displayAspect.den) * size.width, 65535);
    // The picture keeps its shape inside the frame's picture area; black fills the rest.
    const av::PictureFit fit = av::FitPicture(size.innerWidth, size.innerHeight, frameSar, pictureDar);

    const AVRational wantedRate =
        v.frameRate.IsSet() ? AVRational{v.frameRate.num, v.frameRate.den} : source.frameRate;
    layout.frameRate = av::AdaptFrameRate(enc, wantedRate, &note);
    warn();
    AVRational& rate = layout.frameRate;
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535); // MPEG-4 keeps time in 16 bits
    const AVPixelFormat pixfmt = av::ChoosePixelFormat(enc, source.pixelFormat, &note);
    warn();

    std::vector<FilterStep>& steps = layout.steps;
    steps = std::move(turn);
    steps.push_back(FilterStep("scale").Arg("w", fit.width).Arg("h", fit.height));
    if (fit.width != size.width || fit.height != size.height)
        steps.push_back(FilterStep("pad")
                            .Arg("width", size.width)
                            .Arg("height", size.height)
                            .Arg("x", ((size.width - fit.width) / 2) & ~1)
                            .Arg("y", ((size.height - fit.height) / 2) & ~1)
                            .Arg("color", "black"));
    steps.push_back(FilterStep("setsar").Arg("r", av::RatioText(frameSar)).Arg("max", 65535));
    steps.push_back(FilterStep("format").Arg("pix_fmts", av_get_pix_fmt_name(pixfmt)));
    return layout;
}

} // namespace rb::media
