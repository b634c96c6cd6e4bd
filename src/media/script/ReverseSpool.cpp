/*
 * Reverses a clip in time through two scratch files, one for pictures and one for sound, opened in
 * the given folder and unlinked at once. Start checks the formats and the free space and opens the
 * files, Write then appends frames in playing order, and Read hands them back last first. Pictures
 * are stored tightly packed at one fixed size, so picture k sits at k times the picture size.
 * Sound is read back in reversed blocks of kBlock samples. The write counters m_frames and
 * m_samples and the read counters reset by Rewind together fix which bytes each Read takes and
 * what times it stamps. m_buffer is reused by both directions as the staging copy.
 */
#include "ReverseSpool.h"

#include "files/WorkFolder.h"

#include "media/av/Timestamps.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <sys/stat.h>

namespace rb::media::script {

namespace {

constexpr const char* kPrefix = ".reelbatch-reverse-";
// Samples read back at a time.
constexpr int64_t kBlock = 4096;

// Removes the scratch files of processes that are no longer running.
void removeStale(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const size_t prefix = std::strlen(kPrefix);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, prefix, kPrefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix, &end, 10);
        if (pid <= 0 || *end != '-') continue;
        // The same check as for every other working file: a pid given again to a process that
        // started after the file was written is not its writer.
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // A file is kept when base::WriterMayBeRunning, given the pid and the file's modification
        // time, says its writer may still be running; otherwise it is unlinked.
        if (base::WriterMayBeRunning(pid_t(pid), st.st_mtime)) continue;
        ::unlink(path.c_str());
    }
    ::closedir(dir);
}

// A scratch file of this process, already taken off the folder; -1 with errno when it
// cannot be made.
int openScratch(const std::string& folder, const char* kind) {
    // The counter is shared by every spool of the process, so two spools never try the same name;
    // O_EXCL makes a name taken by anyone else move on to the next number.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = folder + "/" + kPrefix + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)) + "." + kind;
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        // Unlinking right after opening leaves the data reachable only through fd, so it is freed
        // when the descriptor closes, however the process ends.
        if (fd >= 0) ::unlink(path.c_str());
        return fd;
    }
    // After 100 names that were all taken, the call reports EEXIST.
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // A write interrupted by a signal is retried; partial writes continue from where they
        // stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool readAll(int fd, uint8_t* data, size_t size, int64_t offset) {
    while (size > 0) {
        // pread reads at an explicit offset, so reading back never moves the descriptor's position
        // that Write appends at.
        const ssize_t n = ::pread(fd, data, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO; // shorter than what was written
            return false;
        }
        data += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

std::string megabytes(uint64_t bytes) {
    // Rounds up to whole megabytes: 1 byte gives "1 MB" and 1048577 bytes give "2 MB".
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

} // namespace

ReverseSpool::~ReverseSpool() {
    for (int& fd : m_fd)
        if (fd >= 0) ::close(fd);
}

std::string ReverseSpool::SystemFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. Trailing slashes are stripped, but a lone "/"
    // is kept.
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

uint64_t ReverseSpool::PictureBytes(const VideoFrameFormat& f) {
    const int n = av_image_get_buffer_size(f.pixelFormat, f.width, f.height, 1);
    // Alignment 1 gives the tightly packed size; a format libav cannot size gives 0, which Start
    // refuses.
    return n > 0 ? uint64_t(n) : 0;
}

int ReverseSpool::fail(int code, const std::string& why) {
    // Only the first reason is kept, so a later failure cannot hide the one that started it.
    if (m_error.empty()) m_error = why;
    return code;
}

bool ReverseSpool::Start(const std::string& folder, const VideoFrameFormat* video,
                         const AudioFrameFormat* audio, uint64_t expectedBytes) {
    // A start after one that was stopped part-way begins anew.
    for (int& fd : m_fd)
        if (fd >= 0) ::close(fd), fd = -1;
    m_props.reset();
    m_error.clear();
    m_hasVideo = video != nullptr;
    m_hasAudio = audio != nullptr;
    if (video) {
        m_video = *video;
        m_pictureBytes = PictureBytes(*video);
        if (m_pictureBytes == 0) {
            fail(0, "Reverse cannot keep pictures of this format");
            return false;
        }
    }
    if (audio) {
        m_audio = *audio;
        m_sampleBytes = av_get_bytes_per_sample(audio->sampleFormat) * audio->layout.Channels();
        // Planar sound is refused because Write and Read move only data[0], which holds every
        // channel only in packed formats.
        if (m_sampleBytes <= 0 || av_sample_fmt_is_planar(audio->sampleFormat) || audio->sampleRate <= 0) {
            fail(0, "Reverse cannot keep sound of this format");
            return false;
        }
    }
    m_folder = folder;
    removeStale(folder);
    struct statvfs fs {};
    // When statvfs fails, the space check is skipped and Start goes on.
    if (::statvfs(folder.c_str(), &fs) == 0) {
        // f_bavail counts blocks available to unprivileged users, in units of f_frsize.
        const uint64_t free = uint64_t(fs.f_bavail) * fs.f_frsize;
        if (expectedBytes > free) {
            fail(0, "Reverse needs " + megabytes(expectedBytes) + " for its working files in the folder " +
                        folder + ", which has " + megabytes(free) + " free");
            return false;
        }
    }
    const bool want[2] = {m_hasVideo, m_hasAudio};
    for (int k = 0; k < 2; ++k) {
        if (!want[k]) continue;
        // Index 0 holds pictures and index 1 holds sound; Write, Read and the destructor all rely
        // on this order.
        m_fd[k] = openScratch(folder, k == 0 ? "picture" : "sound");
        if (m_fd[k] < 0) {
            fail(0, "Reverse cannot make its working file in the folder " + folder + ": " +
                        std::strerror(errno));
            return false;
        }
    }
    m_frames = m_samples = 0;
    Rewind();
    return true;
}

int ReverseSpool::writeFailed() {
    const int e = errno;
    return fail(AVERROR(e),
                "Reverse cannot write its working file in the folder " + m_folder + ": " + std::strerror(e));
}

int ReverseSpool::Write(const AVFrame* f, bool video) {
    if (video) {
        // A picture given to a spool started without video is accepted and dropped.
        if (m_fd[0] < 0) return 0;
        if (f->width != m_video.width || f->height != m_video.height || f->format != m_video.pixelFormat)
            return fail(AVERROR(EINVAL), "Reverse is given pictures that change size or format");
        // Colour properties and side data are taken from the first picture only and stamped on
        // every picture read back.
        if (!m_props) {
            m_props = av::MakeFrame();
            if (!m_props || av_frame_copy_props(m_props.get(), f) < 0)
                return fail(AVERROR(ENOMEM), "Out of memory");
        }
        m_buffer.resize(m_pictureBytes);
        // Copying through the packed layout discards the frame's line padding, so every stored
        // picture has exactly m_pictureBytes bytes.
        const int n = av_image_copy_to_buffer(m_buffer.data(), int(m_buffer.size()), f->data, f->linesize,
                                              m_video.pixelFormat, m_video.width, m_video.height, 1);
        if (n < 0) return fail(n, "Reverse cannot keep a picture: " + av::ErrorText(n));
        if (!writeAll(m_fd[0], m_buffer.data(), m_pictureBytes)) return writeFailed();
        ++m_frames;
        return 0;
    }
    if (m_fd[1] < 0) return 0;
    if (f->format != m_audio.sampleFormat || f->ch_layout.nb_channels != m_audio.layout.Channels())
        return fail(AVERROR(EINVAL), "Reverse is given sound that changes format");
    // Sound is appended as nb_samples times m_sampleBytes bytes, every channel of a sample
    // together.
    if (!writeAll(m_fd[1], f->data[0], size_t(f->nb_samples) * size_t(m_sampleBytes))) return writeFailed();
    m_samples += f->nb_samples;
    return 0;
}

void ReverseSpool::Rewind() {
    // Only the read counters reset; what was written stays, so the clip can be read backwards
    // again.
    m_framesOut = m_samplesOut = 0;
}

bool ReverseSpool::Ended(bool video) const {
    // A kind the spool was started without counts as ended at once.
    return video ? !m_hasVideo || m_framesOut >= m_frames : !m_hasAudio || m_samplesOut >= m_samples;
}

int64_t ReverseSpool::NextPts(bool video) const {
    // Times come from the count of frames already read, not from the stored frames: at 25 fps in a
    // 1/90000 time base, the fourth picture read (framesOut 3) starts at 10800.
    if (video) return av_rescale_q(m_framesOut, av_inv_q(m_video.frameRate), m_video.timeBase);
    return av_rescale_q(m_samplesOut, AVRational{1, m_audio.sampleRate}, m_audio.timeBase);
}

double ReverseSpool::NextSeconds(bool video) const {
    return video ? av::Seconds(NextPts(true), m_video.timeBase)
                 : av::Seconds(NextPts(false), m_audio.timeBase);
}

int ReverseSpool::Read(AVFrame* frame, bool video) {
    if (Ended(video)) return AVERROR_EOF;
    if (video) {
        frame->width = m_video.width;
        frame->height = m_video.height;
        frame->format = m_video.pixelFormat;
        int r = av_frame_get_buffer(frame, 0);
        if (r < 0) return fail(r, "Out of memory");
        m_buffer.resize(m_pictureBytes);
        // The last picture written is read first: of 10 pictures, the reads take indices 9, 8, …
        // 0.
        const int64_t index = m_frames - 1 - m_framesOut;
        if (!readAll(m_fd[0], m_buffer.data(), m_pictureBytes, index * int64_t(m_pictureBytes)))
            return fail(AVERROR(errno),
                        std::string("Reverse cannot read its file back: ") + std::strerror(errno));
        uint8_t* planes[4] = {};
        int lines[4] = {};
        r = av_image_fill_arrays(planes, lines, m_buffer.data(), m_video.pixelFormat, m_video.width,
                                 m_video.height, 1);
        if (r < 0) return fail(r, "Reverse cannot read its file back: " + av::ErrorText(r));
        av_image_copy(frame->data, frame->linesize, const_cast<const uint8_t**>(planes), lines,
                      m_video.pixelFormat, m_video.width, m_video.height);
        if (m_props) av_frame_copy_props(frame, m_props.get());
        frame->sample_aspect_ratio = m_video.sampleAspect;
        // The decoder's picture type no longer applies to a picture handed back out of order.
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        frame->pts = NextPts(true);
        av::FrameDuration(frame) =
            av_rescale_q(m_framesOut + 1, av_inv_q(m_video.frameRate), m_video.timeBase) - frame->pts;
        ++m_framesOut;
        return 0;
    }
    const int64_t left = m_samples - m_samplesOut;
    // Each read takes the last unread block: 10000 samples come back as 5904–9999, then 1808–5903,
    // then the 1808 samples 0–1807, each block reversed inside.
    const int64_t n = std::min(kBlock, left);
    frame->nb_samples = int(n);
    frame->format = m_audio.sampleFormat;
    frame->sample_rate = m_audio.sampleRate;
    int r = av_channel_layout_copy(&frame->ch_layout, &m_audio.layout.get());
    if (r >= 0) r = av_frame_get_buffer(frame, 0);
    if (r < 0) return fail(r, "Out of memory");
    const size_t bytes = size_t(n) * size_t(m_sampleBytes);
    m_buffer.resize(bytes);
    if (!readAll(m_fd[1], m_buffer.data(), bytes, (left - n) * m_sampleBytes))
        return fail(AVERROR(errno),
                    std::string("Reverse cannot read its file back: ") + std::strerror(errno));
    // The block's samples in the other order, every channel of a sample kept together.
    for (int64_t i = 0; i < n; ++i)
        std::memcpy(frame->data[0] + i * m_sampleBytes, m_buffer.data() + (n - 1 - i) * m_sampleBytes,
                    size_t(m_sampleBytes));
    frame->pts = NextPts(false);
    av::FrameDuration(frame) = av_rescale_q(n, AVRational{1, m_audio.sampleRate}, m_audio.timeBase);
    m_samplesOut += n;
    return 0;
}

} // namespace rb::media::script
