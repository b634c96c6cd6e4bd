/*
 * Sets libav's log level once per process and opens an input file with its stream info read. The
 * caller's abort flag is handed to libav's interrupt callback before the open, and every failure
 * returns an empty InputPtr with libav's error code in `err`.
 */
#include "Libav.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace rb::media::av {

void InitLibav() {
    static std::once_flag once;
    // call_once means repeated or concurrent calls set the level only the first time, so a later
    // change to the variable is not seen.
    std::call_once(once, [] {
        int level = AV_LOG_QUIET;
        // Unset means quiet; any value other than the three names, e.g. "verbose", gives errors
        // only.
        if (const char* v = std::getenv("REELBATCH_AV_LOG")) {
            if (!std::strcmp(v, "debug")) level = AV_LOG_DEBUG;
            else if (!std::strcmp(v, "info")) level = AV_LOG_INFO;
            else if (!std::strcmp(v, "warning")) level = AV_LOG_WARNING;
            else level = AV_LOG_ERROR;
        }
        av_log_set_level(level);
    });
}

InputPtr OpenInput(const std::string& path, const std::atomic<bool>* abort, int* err) {
    AVFormatContext* ic = avformat_alloc_context();
    if (!ic) {
        if (err) *err = AVERROR(ENOMEM);
        return {};
    }
    ic->interrupt_callback.callback = InterruptOnFlag;
    ic->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(abort);
    int r = avformat_open_input(&ic, FileUrl(path).c_str(), nullptr, nullptr);
    if (r < 0) { // ic is freed by libav here
        if (err) *err = r;
        return {};
    }
    InputPtr input(ic);
    r = avformat_find_stream_info(ic, nullptr);
    if (r < 0) {
        if (err) *err = r;
        return {};
    }
    // `err` becomes 0 only here, on success.
    if (err) *err = 0;
    return input;
}

} // namespace rb::media::av
