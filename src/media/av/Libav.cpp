#include "Libav.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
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

// Reads one file, or several one after the other as if their bytes were one file (the parts
// of one recording, cut where a camera or a disc cut them).
struct FileReader {
    std::vector<int> fds;       // one per file, in order
    std::vector<int64_t> sizes; // of regular files; unused for a single pipe or device
    size_t current = 0;         // the file being read
    int64_t position = 0;       // within the whole
    const std::atomic<bool>* abort = nullptr;

    ~FileReader() {
        for (int fd : fds)
            ::close(fd);
    }
    int64_t Size() const {
        int64_t total = 0;
        for (int64_t s : sizes)
            total += s;
        return total;
    }
};

int readPacket(void* opaque, uint8_t* buf, int size) {
    auto* r = static_cast<FileReader*>(opaque);
    for (;;) {
        if (r->abort && r->abort->load(std::memory_order_relaxed)) return AVERROR_EXIT;
        if (r->current >= r->fds.size()) return AVERROR_EOF;
        const ssize_t n = ::read(r->fds[r->current], buf, size_t(size));
        if (n > 0) {
            r->position += n;
            return int(n);
        }
        if (n == 0) {
            if (r->current + 1 >= r->fds.size()) return AVERROR_EOF;
            // The next file goes on where this one ended, from its own first byte.
            ++r->current;
            if (::lseek(r->fds[r->current], 0, SEEK_SET) < 0) return AVERROR(errno);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return AVERROR(errno);
        pollfd p{r->fds[r->current], POLLIN, 0};
        ::poll(&p, 1, 100); // a pipe without data: look at the abort flag again soon
    }
}

int64_t seekFile(void* opaque, int64_t offset, int whence) {
    auto* r = static_cast<FileReader*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (r->fds.size() == 1) {
        if (whence == AVSEEK_SIZE) {
            struct stat st {};
            if (::fstat(r->fds[0], &st) != 0 || !S_ISREG(st.st_mode)) return -1;
            return st.st_size;
        }
        const off_t pos = ::lseek(r->fds[0], offset, whence);
        return pos < 0 ? AVERROR(errno) : pos;
    }
    const int64_t total = r->Size();
    if (whence == AVSEEK_SIZE) return total;
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target += r->position;
    else if (whence == SEEK_END)
        target += total;
    else if (whence != SEEK_SET)
        return AVERROR(EINVAL);
    if (target < 0) return AVERROR(EINVAL);
    // The file that holds the byte, or the end of the last one.
    size_t i = 0;
    int64_t before = 0;
    while (i + 1 < r->sizes.size() && target >= before + r->sizes[i]) {
        before += r->sizes[i];
        ++i;
    }
    if (::lseek(r->fds[i], target - before, SEEK_SET) < 0) return AVERROR(errno);
    r->current = i;
    r->position = target;
    return target;
}

} // namespace

void InputDeleter::operator()(AVFormatContext* c) const {
    AVIOContext* pb = (c->flags & AVFMT_FLAG_CUSTOM_IO) ? c->pb : nullptr;
    avformat_close_input(&c);
    if (!pb) return;
    auto* reader = static_cast<FileReader*>(pb->opaque);
    av_freep(&pb->buffer);
    avio_context_free(&pb);
    delete reader;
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
    return OpenInputParts({path}, abort, err);
}

InputPtr OpenInputParts(const std::vector<std::string>& paths, const std::atomic<bool>* abort, int* err) {
    auto fail = [err](int e) {
        if (err) *err = e;
        return InputPtr();
    };
    if (paths.empty()) return fail(AVERROR(EINVAL));
    auto reader = std::make_unique<FileReader>();
    reader->abort = abort;
    bool regular = true;
    for (const std::string& path : paths) {
        // Non-blocking, so that neither opening a pipe nor reading it can hang the worker.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return fail(AVERROR(errno));
        reader->fds.push_back(fd);
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return fail(AVERROR(EISDIR));
        if (!S_ISREG(st.st_mode)) regular = false;
        reader->sizes.push_back(int64_t(st.st_size));
    }
    // Only files whose sizes are known can be read as one.
    if (paths.size() > 1 && !regular) return fail(AVERROR(EINVAL));
    constexpr int kBufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    AVIOContext* pb =
        buffer ? avio_alloc_context(buffer, kBufferSize, 0, reader.get(), readPacket, nullptr, seekFile)
               : nullptr;
    AVFormatContext* ic = pb ? avformat_alloc_context() : nullptr;
    if (!ic) {
        if (pb) {
            av_freep(&pb->buffer);
            avio_context_free(&pb);
        } else {
            av_free(buffer);
        }
        return fail(AVERROR(ENOMEM));
    }
    FileReader* owned = reader.release(); // the context's deleter takes it from here
    if (!regular) pb->seekable = 0;
    ic->pb = pb;
    ic->flags |= AVFMT_FLAG_CUSTOM_IO;
    ic->interrupt_callback.callback = InterruptOnFlag;
    ic->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(abort);
    // The name still lends its extension to the guess of the format.
    int r = avformat_open_input(&ic, FileUrl(paths.front()).c_str(), nullptr, nullptr);
    if (r < 0) { // libav has freed ic, not our reader
        av_freep(&pb->buffer);
        avio_context_free(&pb);
        delete owned;
        return fail(r);
    }
    InputPtr input(ic);
    r = avformat_find_stream_info(ic, nullptr);
    if (r < 0) return fail(r);
    if (err) *err = 0;
    return input;
}

} // namespace rb::media::av
