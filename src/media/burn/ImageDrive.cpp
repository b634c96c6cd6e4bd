// The image drive: the tracks written as a CD image, a .bin of raw 2352-byte audio sectors and
// a .cue sheet naming it, each track starting on a sector of its own. Both files are written
// under hidden temporary names beside their final ones (base::AtomicFile, named so that the
// burner's next image takes another name while they are written) and take those names once
// whole, so a full disk or a failure leaves nothing half-written under the image's name;
// without the user's leave to replace, they take their names only while those are free.
#include "BurnDrive.h"
#include "files/AtomicFile.h"
#include "files/WorkFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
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

std::string FileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// The writer's pid of ".<name>.writing-<pid>", the unfinished image files of earlier versions of
// this program; 0 for any other name.
pid_t OldPendingWriter(const std::string& name) {
    static const std::string mark = ".writing-";
    const auto at = name.rfind(mark);
    if (name.empty() || name[0] != '.' || at == std::string::npos || at == 0) return 0;
    const std::string digits = name.substr(at + mark.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return pid_t(std::strtol(digits.c_str(), nullptr, 10));
}

// The unfinished image files that writers which are gone (killed, or cut off by a power loss)
// left in the folder: ours, and those of earlier versions.
void RemoveLeftovers(const std::string& folder) {
    base::AtomicFile::RemoveStale(folder);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dfd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const pid_t pid = OldPendingWriter(name);
        struct stat st {};
        if (pid <= 0 || ::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (!base::WriterMayBeRunning(pid, st.st_mtime)) ::unlinkat(dfd, name.c_str(), 0);
    }
    ::closedir(dir);
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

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
        const ImagePlace place = m_target->NextImage();
        RemoveLeftovers(FolderOf(place.cuePath));
        const auto existing =
            place.replace ? base::AtomicFile::Existing::Replace : base::AtomicFile::Existing::Keep;
        const std::string binPath = BinPathFor(place.cuePath);
        base::AtomicFile bin, cue;
        // The error is told once nothing unfinished is left.
        auto failWith = [&](const std::string& what, const std::string& path, int code,
                            const std::string& why) {
            bin.Discard();
            cue.Discard();
            sink.Error(code, what + " " + path + ": " + why);
            return false;
        };
        auto fail = [&](const std::string& what, const std::string& path, int code) {
            return failWith(what, path, code, std::strerror(code));
        };
        if (const base::FileStatus made = bin.Create(binPath, existing, base::AtomicFile::Naming::Visible);
            !made.Ok())
            return fail("Cannot write the disc image", binPath, made.code);

        std::vector<std::int64_t> starts;
        std::int64_t sector = 0;
        std::vector<char> buffer(kSectorBytes * 64);
        const int count = int(tracks.size());
        for (int i = 0; i < count; ++i) {
            const BurnTrack& t = tracks[size_t(i)];
            const int number = i + 1;
            sink.Stage(BurnStage::Caching, number);
            File in(std::fopen(t.path.c_str(), "rb"), &std::fclose);
            if (!in) return fail("Cannot read the track", t.path, errno);
            if (::fseeko(in.get(), off_t(t.dataOffset), SEEK_SET) != 0)
                return fail("Cannot read the track", t.path, errno);

            sink.Stage(BurnStage::Writing, number);
            const std::int64_t total = TrackSectors(t.dataBytes) * kSectorBytes;
            std::int64_t written = 0;
            int shown = -1;
            while (written < total) {
                if (abort) return false; // the temporary files go with `bin` and `cue`
                const std::size_t chunk =
                    size_t(std::min<std::int64_t>(std::int64_t(buffer.size()), total - written));
                std::size_t got = 0;
                // The sound first, then silence to the track's end.
                if (written < t.dataBytes) {
                    const std::size_t want =
                        size_t(std::min<std::int64_t>(std::int64_t(chunk), t.dataBytes - written));
                    got = std::fread(buffer.data(), 1, want, in.get());
                    if (got < want && std::ferror(in.get()))
                        return fail("Cannot read the track", t.path, errno ? errno : EIO);
                }
                std::memset(buffer.data() + got, 0, chunk - got);
                if (const base::FileStatus wrote = bin.Write(buffer.data(), chunk); !wrote.Ok())
                    return fail("Cannot write the disc image", binPath, wrote.code);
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

        std::string sheet = "FILE \"" + FileNameOf(binPath) + "\" BINARY\r\n";
        for (int i = 0; i < count; ++i) {
            char number[16];
            std::snprintf(number, sizeof number, "%02d", i + 1);
            sheet += std::string("  TRACK ") + number + " AUDIO\r\n";
            sheet += "    INDEX 01 " + Msf(starts[size_t(i)]) + "\r\n";
        }
        if (const base::FileStatus made =
                cue.Create(place.cuePath, existing, base::AtomicFile::Naming::Visible);
            !made.Ok())
            return fail("Cannot write the cue sheet", place.cuePath, made.code);
        if (const base::FileStatus wrote = cue.Write(sheet.data(), sheet.size()); !wrote.Ok())
            return fail("Cannot write the cue sheet", place.cuePath, wrote.code);

        // A name taken meanwhile is told as such; any other failure with the system's reason.
        auto failPlacing = [&](const std::string& what, const std::string& path,
                               const base::FileStatus& status) {
            return status.code == EEXIST && !place.replace ? fail(what, path, EEXIST)
                                                           : failWith(what, path, EIO, status.Reason());
        };
        if (const base::FileStatus placed = bin.Commit(); !placed.Ok()) {
            if (bin.Committed()) ::unlink(binPath.c_str()); // in place but not synced: both files or neither
            return failPlacing("Cannot write the disc image", binPath, placed);
        }
        if (const base::FileStatus placed = cue.Commit(); !placed.Ok()) {
            // The image is both files or neither: the .bin placed a moment ago goes again.
            ::unlink(binPath.c_str());
            if (cue.Committed()) ::unlink(place.cuePath.c_str());
            return failPlacing("Cannot write the cue sheet", place.cuePath, placed);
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
