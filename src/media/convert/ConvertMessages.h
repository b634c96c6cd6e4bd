#pragma once
// Inside rb_media only: the pieces the converter's messages are made of. A message is lines
// separated by CR LF; its first line says what happened, the next ones what it is about.

#include "media/av/MediaInternal.h"

#include "ConvertSettings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace rb::media {

// The parts that are not empty, one a line.
inline std::string Lines(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!text.empty()) text += "\r\n";
        text += p;
    }
    return text;
}

// "0:00:04": hours, minutes and seconds, as the program shows durations.
inline std::string ClockText(int64_t seconds) {
    seconds = std::max<int64_t>(seconds, 0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  int(seconds / 60 % 60), int(seconds % 60));
    return buf;
}

// "MP4" for the "MP4 - MPEG4 Container" format.
inline std::string FormatName(const ContainerSettings& c) {
    const std::string& name = c.name.empty() ? c.muxer : c.name;
    return name.substr(0, name.find(" - "));
}

// "Format: MP4 - MPEG4 Container"
inline std::string FormatLine(const ContainerSettings& c) {
    return "Format: " + (c.name.empty() ? c.muxer : c.name);
}

} // namespace rb::media
