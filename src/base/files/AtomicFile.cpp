#include "AtomicFile.h"

#include "WorkFolder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace rb::base {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPartSuffix = ".part";
// The named stand-in of an unnamed temporary file: nothing of the target's name, so that a
// folder listing that goes by names (the lists' ".flst") never takes it for one of its own.
constexpr const char* kNoName = "reelbatch";

// The temporary names of this process's unfinished files, in fixed storage that a signal
// handler may read: a slot is 0 when free, 1 while being filled and 2 while it names a file.
struct Slot {
    std::atomic<int> state{0};
    char path[PATH_MAX];
};
Slot g_slots[64];
std::atomic<int> g_unslotted{0}; // unfinished files that found no free slot

int claimSlot(const std::string& path) {
    if (path.size() < PATH_MAX) {
        for (int i = 0; i < int(std::size(g_slots)); ++i) {
            int expected = 0;
            if (!g_slots[i].state.compare_exchange_strong(expected, 1)) continue;
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            g_slots[i].state.store(2);
            return i;
        }
    }
    ++g_unslotted;
    return -1;
}

void releaseSlot(int& slot, bool& slotted) {
    if (!slotted) return;
    slotted = false;
    if (slot >= 0)
        g_slots[slot].state.store(0);
    else
        --g_unslotted;
    slot = -1;
}

// Whether one of this process's unfinished files has this temporary name.
bool ownsName(const std::string& name) {
    for (Slot& s : g_slots) {
        if (s.state.load() != 2) continue;
        const char* slash = std::strrchr(s.path, '/');
        if (name == (slash ? slash + 1 : s.path)) return true;
    }
    return false;
}

std::string reason(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// The writer's pid of a temporary name ".<name>.<pid>-<n>.part", or 0 for any other name.
pid_t writerOf(const std::string& name) {
    const size_t suffix = std::strlen(kPartSuffix);
    if (name.size() <= suffix + 1 || name[0] != '.' ||
        name.compare(name.size() - suffix, suffix, kPartSuffix) != 0)
        return 0;
    const std::string stem = name.substr(0, name.size() - suffix);
    const size_t dot = stem.rfind('.');
    if (dot == std::string::npos || dot == 0) return 0;
    const std::string tail = stem.substr(dot + 1);
    const size_t dash = tail.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 >= tail.size()) return 0;
    for (size_t i = 0; i < tail.size(); ++i)
        if (i != dash && (tail[i] < '0' || tail[i] > '9')) return 0;
    if (dash > 9) return 0;
    return pid_t(std::strtol(tail.c_str(), nullptr, 10));
}

bool writerRunning(pid_t pid, const std::string& name, time_t lastWritten) {
    // An earlier process may have had this pid.
    if (pid == ::getpid()) return ownsName(name) || g_unslotted.load() > 0;
    return WriterMayBeRunning(pid, lastWritten);
}

std::string folderOf(const std::string& target) {
    const std::string folder = fs::path(target).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

// ".<name>.<pid>-<n>.part" beside the target, `name` shortened at a character's edge so that
// the whole stays within the folder's name limit.
std::string temporaryName(const std::string& target, const std::string& name) {
    static std::atomic<unsigned> counter{0};
    const fs::path folder = fs::path(target).parent_path();
    const std::string suffix =
        "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + kPartSuffix;
    long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    const size_t room = size_t(limit) > suffix.size() + 1 ? size_t(limit) - suffix.size() - 1 : 0;
    return (folder / ("." + WorkFolder::FitName("", name, "", room) + suffix)).string();
}

// fsync; a file system that cannot sync at all says so with EINVAL or EROFS, which loses
// nothing that was written.
int syncFile(int fd) {
    if (::fsync(fd) == 0) return 0;
    return errno == EINVAL || errno == EROFS ? 0 : errno;
}

int syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may be written but not read cannot be opened to be synced.
    if (fd < 0) return errno == EACCES ? 0 : errno;
    int err = syncFile(fd);
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

// Gives an unnamed file (O_TMPFILE) the name `to`; EEXIST when the name is taken.
int linkUnnamed(int fd, const std::string& to) {
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, proc, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT) return errno;
    // Without /proc: the descriptor itself, which needs the right to search every folder.
    return ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Renames only while the target's name is free; EEXIST when it is taken.
int placeWithoutReplacing(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    int e = errno;
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP && e != EOPNOTSUPP) return e;
    // A file system that cannot rename so: a hard link takes the name only while it is free.
    if (::link(from, to) == 0) {
        if (::unlink(from) != 0) {
            e = errno;
            ::unlink(to);
            return e;
        }
        return 0;
    }
    e = errno;
    if (e != EPERM && e != ENOTSUP && e != EOPNOTSUPP && e != ENOSYS) return e;
    // Nor links (FAT): claim the name with a file made only when none is there, then fill it.
    const int fd = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    ::close(fd);
    if (::rename(from, to) == 0) return 0;
    e = errno;
    ::unlink(to);
    return e;
}

} // namespace

std::string FileStatus::Reason() const {
    return reason(code);
}

AtomicFile::~AtomicFile() {
    Discard();
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept {
    *this = std::move(other);
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
    if (this == &other) return *this;
    Discard();
    m_target = std::move(other.m_target);
    m_path = std::move(other.m_path);
    m_fd = std::exchange(other.m_fd, -1);
    m_replace = other.m_replace;
    m_committed = other.m_committed;
    m_active = std::exchange(other.m_active, false);
    m_slot = std::exchange(other.m_slot, -1);
    m_slotted = std::exchange(other.m_slotted, false);
    m_keepOnFailure = other.m_keepOnFailure;
    return *this;
}

FileStatus AtomicFile::failure(int code, const std::string& doing) const {
    return {code, doing + " " + m_target + ": " + reason(code)};
}

FileStatus AtomicFile::Create(const std::string& target, Existing existing, Naming naming) {
    Discard();
    m_target = target;
    m_replace = existing == Existing::Replace;
    m_committed = false;
    m_keepOnFailure = false;
    m_path.clear();
    if (naming == Naming::Hidden) {
        m_fd = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_active = true;
            return {};
        }
        // A file system without unnamed files: a named one below.
    }
    const std::string name = naming == Naming::Hidden ? kNoName : fs::path(target).filename().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_path = temporaryName(target, name);
        // Kept before it exists: a signal at any moment finds it.
        m_slot = claimSlot(m_path);
        m_slotted = true;
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_active = true;
            return {};
        }
        const int err = errno;
        releaseSlot(m_slot, m_slotted);
        m_path.clear();
        if (err != EEXIST) return failure(err, "Cannot create a file beside");
    }
    return failure(EEXIST, "Cannot create a file beside");
}

void AtomicFile::Reserve(const std::string& target, Existing existing, std::string temporary) {
    Discard();
    m_target = target;
    m_replace = existing == Existing::Replace;
    m_committed = false;
    m_fd = -1;
    if (temporary.empty()) {
        m_path = temporaryName(target, fs::path(target).filename().string());
        m_slot = claimSlot(m_path);
        m_slotted = true;
    } else {
        m_path = std::move(temporary);
    }
    m_keepOnFailure = !m_slotted;
    m_active = true;
}

FileStatus AtomicFile::Write(const void* data, std::size_t size) {
    if (m_fd < 0) return failure(EBADF, "Cannot write");
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t w = ::write(m_fd, p, std::min(size, std::size_t(1) << 30));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return failure(w < 0 ? errno : EIO, "Cannot write");
        p += w;
        size -= std::size_t(w);
    }
    return {};
}

FileStatus AtomicFile::place() {
    int err = 0;
    if (!m_path.empty()) {
        err = m_replace ? (::rename(m_path.c_str(), m_target.c_str()) == 0 ? 0 : errno)
                        : placeWithoutReplacing(m_path.c_str(), m_target.c_str());
    } else if (!m_replace) {
        err = linkUnnamed(m_fd, m_target); // a link never replaces
    } else {
        // A link cannot replace: the file takes a name of its own, then is renamed over the
        // target.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string path = temporaryName(m_target, kNoName);
            m_slot = claimSlot(path);
            m_slotted = true;
            err = linkUnnamed(m_fd, path);
            if (err == 0) {
                m_path = path;
                break;
            }
            releaseSlot(m_slot, m_slotted);
            if (err != EEXIST) break;
        }
        if (err == 0 && ::rename(m_path.c_str(), m_target.c_str()) != 0) err = errno;
    }
    if (err == EEXIST && !m_replace) return {err, "The file " + m_target + " is already there."};
    return err == 0 ? FileStatus{} : failure(err, "Cannot put in place");
}

FileStatus AtomicFile::Commit() {
    if (m_committed) return {};
    if (!m_active) return failure(EBADF, "Cannot write");
    // The data reaches the disk before the name does, so a crash right after the rename never
    // leaves an empty or torn file under the target's name.
    int err = 0;
    if (m_fd >= 0) {
        err = syncFile(m_fd);
        // A named file is closed before it is renamed; an unnamed one is linked by its descriptor.
        if (err == 0 && !m_path.empty()) {
            err = ::close(m_fd) == 0 ? 0 : errno;
            m_fd = -1;
        }
    } else {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            err = errno;
        } else {
            err = syncFile(fd);
            if (::close(fd) != 0 && err == 0) err = errno;
        }
    }
    if (err != 0) {
        const FileStatus e = failure(err, "Cannot write");
        giveUp();
        return e;
    }
    if (FileStatus e = place(); !e.Ok()) {
        giveUp();
        return e;
    }
    m_committed = true;
    m_active = false;
    releaseSlot(m_slot, m_slotted);
    // The unnamed file, linked by its descriptor, is closed only now.
    const int closeErr = m_fd >= 0 && ::close(m_fd) != 0 ? errno : 0;
    m_fd = -1;
    // The rename itself reaches the disk with the folder.
    if (const int folderErr = syncFolder(folderOf(m_target)); folderErr != 0)
        return failure(folderErr, "Cannot sync the folder of");
    if (closeErr != 0) return failure(closeErr, "Cannot write");
    return {};
}

void AtomicFile::giveUp() {
    if (m_keepOnFailure) m_active = false; // the file stays the caller's
    Discard();
}

void AtomicFile::Discard() {
    if (!m_active) return;
    m_active = false;
    if (m_fd >= 0) ::close(m_fd); // the file goes: what its closing says no longer matters
    m_fd = -1;
    if (!m_path.empty()) ::unlink(m_path.c_str());
    releaseSlot(m_slot, m_slotted);
}

int AtomicFile::RemoveStale(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    const int dfd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const pid_t pid = writerOf(name);
        if (pid <= 0) continue;
        struct stat st {};
        if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (writerRunning(pid, name, st.st_mtime)) continue;
        if (::unlinkat(dfd, name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

void AtomicFile::RemoveOwnNow() {
    for (Slot& s : g_slots)
        if (s.state.load() == 2) ::unlink(s.path);
}

} // namespace rb::base
