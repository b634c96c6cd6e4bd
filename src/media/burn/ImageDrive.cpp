// The image drive: the tracks written as a CD image, a .bin of raw 2352-byte audio sectors and
// a .cue sheet naming it, each track starting on a sector of its own. Both files are written
// under temporary names beside their final ones and take those names once whole, so a full
// disk or a failure leaves nothing half-written under the image's name.
#include "BurnDrive.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace rb::media::burn {

namespace {

std::string Msf(std::int64_t sector) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld",
                  static_cast<long long>(sector / (60 * kSectorsPerSecond)),
                  static_cast<long long>(sector / kSectorsPerSecond % 60),
                  static_cast<long long>(sector % kSectorsPerSecond));
    return text;
}

std::string BinPathOf(const std::string& cue) {
    const std::string ext = ".cue";
    if (cue.size() > ext.size() && cue.compare(cue.size() - ext.size(), ext.size(), ext) == 0)
        return cue.substr(0, cue.size() - ext.size()) + ".bin";
    return cue + ".bin";
}

std::string FileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file written in full or not at all: its bytes go to a hidden name beside it.
class PendingFile {
public:
    explicit PendingFile(std::string path) : m_path(std::move(path)) {
        const auto slash = m_path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : m_path.substr(0, slash + 1);
        m_temp = folder + "." + FileNameOf(m_path) + ".writing-" + std::to_string(::getpid());
    }
    ~PendingFile() { Discard(); }
    // Closes and removes the unfinished file (nothing once it took its name).
    void Discard() {
        if (m_file) std::fclose(m_file);
        m_file = nullptr;
        if (!m_committed) std::remove(m_temp.c_str());
    }
    bool Open() {
        m_file = std::fopen(m_temp.c_str(), "wb");
        return m_file != nullptr;
    }
    bool Write(const void* data, std::size_t bytes) { return std::fwrite(data, 1, bytes, m_file) == bytes; }
    // Flushes to the disk; errno tells why not.
    bool Close() {
        const bool flushed = std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
        const int error = errno;
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        if (!flushed) errno = error;
        return flushed && closed;
    }
    bool Commit() {
        m_committed = std::rename(m_temp.c_str(), m_path.c_str()) == 0;
        return m_committed;
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path, m_temp;
    std::FILE* m_file = nullptr;
    bool m_committed = false;
};

class ImageDrive : public BurnDrive {
public:
    explicit ImageDrive(std::shared_ptr<ImageTarget> target) : m_target(std::move(target)) {}

    std::string Name() const override { return kImageDriveName; }
    // No drive to wait for: the speeds only say how fast a disc would be burnt.
    std::vector<int> Speeds() override { return {}; }
    std::int64_t DiscSectors() override { return kCd80Sectors; }
    std::int64_t FreeSectors() override { return kCd80Sectors; }
    std::string State() override { return std::string(); }
    bool OpenTray() override { return true; }
    bool CloseTray() override { return true; }
    std::string BrowseFolder() override { return m_target->Folder(); }

    bool Burn(const std::vector<BurnTrack>& tracks, int, BurnSink& sink,
              const std::atomic<bool>& abort) override {
        const std::string cuePath = m_target->NextCuePath();
        PendingFile bin(BinPathOf(cuePath)), cue(cuePath);
        // The error is told once nothing unfinished is left.
        auto fail = [&](const std::string& what, const std::string& path, int code) {
            bin.Discard();
            cue.Discard();
            sink.Error(code, what + " " + path + ": " + std::strerror(code));
            return false;
        };
        if (!bin.Open()) return fail("Cannot write the disc image", bin.path(), errno);

        std::vector<std::int64_t> starts;
        std::int64_t sector = 0;
        std::vector<char> buffer(kSectorBytes * 64);
        const int count = int(tracks.size());
        for (int i = 0; i < count; ++i) {
            const BurnTrack& t = tracks[size_t(i)];
            const int number = i + 1;
            sink.Stage(BurnStage::Caching, number);
            std::FILE* in = std::fopen(t.path.c_str(), "rb");
            if (!in) return fail("Cannot read the track", t.path, errno);
            std::unique_ptr<std::FILE, int (*)(std::FILE*)> closeIn(in, &std::fclose);
            if (::fseeko(in, off_t(t.dataOffset), SEEK_SET) != 0)
                return fail("Cannot read the track", t.path, errno);

            sink.Stage(BurnStage::Writing, number);
            const std::int64_t total = TrackSectors(t.dataBytes) * kSectorBytes;
            std::int64_t written = 0;
            int shown = -1;
            while (written < total) {
                if (abort) {
                    bin.Discard();
                    return false;
                }
                const std::size_t chunk =
                    size_t(std::min<std::int64_t>(std::int64_t(buffer.size()), total - written));
                std::size_t got = 0;
                // The sound first, then silence to the track's end.
                if (written < t.dataBytes) {
                    const std::size_t want =
                        size_t(std::min<std::int64_t>(std::int64_t(chunk), t.dataBytes - written));
                    got = std::fread(buffer.data(), 1, want, in);
                    if (got < want && std::ferror(in))
                        return fail("Cannot read the track", t.path, errno ? errno : EIO);
                }
                std::memset(buffer.data() + got, 0, chunk - got);
                if (!bin.Write(buffer.data(), chunk))
                    return fail("Cannot write the disc image", bin.path(), errno ? errno : EIO);
                written += std::int64_t(chunk);
                const int percent = int(written * 100 / total);
                if (percent != shown) {
                    shown = percent;
                    sink.Progress(percent, number);
                }
            }
            sink.Stage(BurnStage::Closing, number);
            starts.push_back(sector);
            sector += total / kSectorBytes;
        }
        sink.Stage(BurnStage::DiscClosing, count);
        if (!bin.Close()) return fail("Cannot write the disc image", bin.path(), errno ? errno : EIO);

        std::string sheet = "FILE \"" + FileNameOf(bin.path()) + "\" BINARY\r\n";
        for (int i = 0; i < count; ++i) {
            char number[16];
            std::snprintf(number, sizeof number, "%02d", i + 1);
            sheet += std::string("  TRACK ") + number + " AUDIO\r\n";
            sheet += "    INDEX 01 " + Msf(starts[size_t(i)]) + "\r\n";
        }
        if (!cue.Open()) return fail("Cannot write the cue sheet", cue.path(), errno);
        if (!cue.Write(sheet.data(), sheet.size()) || !cue.Close())
            return fail("Cannot write the cue sheet", cue.path(), errno ? errno : EIO);
        if (!bin.Commit()) return fail("Cannot write the disc image", bin.path(), errno);
        if (!cue.Commit()) {
            const int error = errno;
            std::remove(bin.path().c_str());
            return fail("Cannot write the cue sheet", cue.path(), error);
        }
        return true;
    }

private:
    std::shared_ptr<ImageTarget> m_target;
};

} // namespace

std::unique_ptr<BurnDrive> MakeImageDrive(std::shared_ptr<ImageTarget> target) {
    return std::make_unique<ImageDrive>(std::move(target));
}

} // namespace rb::media::burn
