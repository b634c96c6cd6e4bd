#pragma once
#include <string>

namespace rb::media {
// The versions of the FFmpeg libraries this build runs with, for the about window and logs.
std::string LibraryVersions();
} // namespace rb::media
