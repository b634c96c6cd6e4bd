#include "Libav.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rb::media::av {

void InitLibav() {
    static std::once_flag once;
    std::call_once(once, [] {
        int level = AV_LOG_QUIET;
        if (const char* v = std::getenv("REELBATCH_AV_LOG")) {
            if (!std::strcmp(v, "debug"))
                level = AV_LOG_DEBUG;
            else if (!std::strcmp(v, "info"))
                level = AV_LOG_INFO;
            else if (!std::strcmp(v, "warning"))
                level = AV_LOG_WARNING;
            else
                level = AV_LOG_ERROR;
        }
        av_log_set_level(level);
    });
}

namespace {

struct FileReader {
    int fd = -1;
    const std::atomic<bool>* abort = nullptr;
};

int readPacket(void* opaque, uint8_t* buf, int size) {
    auto* r = static_cast<FileReader*>(opaque);
    for (;;) {
        if (r->abort && r->abort->load(std::memory_order_relaxed)) return AVERROR_EXIT;
        const ssize_t n = ::read(r->fd, buf, size_t(size));
        if (n > 0) return int(n);
        if (n == 0) return AVERROR_EOF;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return AVERROR(errno);
        pollfd p{r->fd, POLLIN, 0};
        ::poll(&p, 1, 100); // a pipe without data: look at the abort flag again soon
    }
}

int64_t seekFile(void* opaque, int64_t offset, int whence) {
    auto* r = static_cast<FileReader*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat st {};
        if (::fstat(r->fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
        return st.st_size;
    }
    const off_t pos = ::lseek(r->fd, offset, whence & ~AVSEEK_FORCE);
    return pos < 0 ? AVERROR(errno) : pos;
}

} // namespace

void InputDeleter::operator()(AVFormatContext* c) const {
    AVIOContext* pb = (c->flags & AVFMT_FLAG_CUSTOM_IO) ? c->pb : nullptr;
    avformat_close_input(&c);
    if (!pb) return;
    auto* reader = static_cast<FileReader*>(pb->opaque);
    av_freep(&pb->buffer);
    avio_context_free(&pb);
    if (reader) {
        ::close(reader->fd);
        delete reader;
    }
}

// Newer libavformat keeps stream side data in the codec parameters, which the parameter
// copies carry along.
#if LIBAVFORMAT_VERSION_INT >= AV_VERSION_INT(60, 15, 100)
const int32_t* DisplayMatrix(const AVStream* st) {
    const AVPacketSideData* sd = av_packet_side_data_get(
        st->codecpar->coded_side_data, st->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    return sd && sd->size >= 9 * sizeof(int32_t) ? reinterpret_cast<const int32_t*>(sd->data) : nullptr;
}
void CopyStreamSideData(const AVStream*, AVStream*) {}
void CopyCodedSideData(const AVCodecContext*, AVStream*) {}
#else
const int32_t* DisplayMatrix(const AVStream* st) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    return data && size >= 9 * sizeof(int32_t) ? reinterpret_cast<const int32_t*>(data) : nullptr;
}
void CopyStreamSideData(const AVStream* from, AVStream* to) {
    for (int i = 0; i < from->nb_side_data; ++i) {
        const AVPacketSideData& sd = from->side_data[i];
        if (uint8_t* dst = av_stream_new_side_data(to, sd.type, sd.size)) std::memcpy(dst, sd.data, sd.size);
    }
}
void CopyCodedSideData(const AVCodecContext* enc, AVStream* to) {
    for (int i = 0; i < enc->nb_coded_side_data; ++i) {
        const AVPacketSideData& sd = enc->coded_side_data[i];
        if (uint8_t* dst = av_stream_new_side_data(to, sd.type, sd.size)) std::memcpy(dst, sd.data, sd.size);
    }
}
#endif

InputPtr OpenInput(const std::string& path, const std::atomic<bool>* abort, int* err) {
    auto fail = [err](int e) {
        if (err) *err = e;
        return InputPtr();
    };
    // Non-blocking, so that neither opening a pipe nor reading it can hang the worker.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(AVERROR(errno));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(AVERROR(EISDIR));
    }
    constexpr int kBufferSize = 64 * 1024;
    auto* reader = new FileReader{fd, abort};
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    AVIOContext* pb =
        buffer ? avio_alloc_context(buffer, kBufferSize, 0, reader, readPacket, nullptr, seekFile) : nullptr;
    AVFormatContext* ic = pb ? avformat_alloc_context() : nullptr;
    if (!ic) {
        if (pb) {
            av_freep(&pb->buffer);
            avio_context_free(&pb);
        } else {
            av_free(buffer);
        }
        ::close(fd);
        delete reader;
        return fail(AVERROR(ENOMEM));
    }
    if (!S_ISREG(st.st_mode)) pb->seekable = 0;
    ic->pb = pb;
    ic->flags |= AVFMT_FLAG_CUSTOM_IO;
    ic->interrupt_callback.callback = InterruptOnFlag;
    ic->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(abort);
    // The name still lends its extension to the guess of the format.
    int r = avformat_open_input(&ic, FileUrl(path).c_str(), nullptr, nullptr);
    if (r < 0) { // libav has freed ic, not our reader
        av_freep(&pb->buffer);
        avio_context_free(&pb);
        ::close(fd);
        delete reader;
        return fail(r);
    }
    InputPtr input(ic);
    r = avformat_find_stream_info(ic, nullptr);
    if (r < 0) return fail(r);
    if (err) *err = 0;
    return input;
}

} // namespace rb::media::av
