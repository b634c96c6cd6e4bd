/*
 * Builds one text naming the libavformat and libavcodec versions loaded at run time, each packed
 * number split into major.minor.micro.
 */
#include "MediaVersion.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace rb::media {
std::string LibraryVersions() {
    auto v = [](unsigned n) {
        return std::to_string(n >> 16) + "." + std::to_string((n >> 8) & 0xff) + "." + std::to_string(n & 0xff);
    };
    return "libavformat " + v(avformat_version()) + ", libavcodec " + v(avcodec_version());
}
} // namespace rb::media
