#include "OutputFile.h"

#include "files/WorkFolder.h"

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
#include <signal.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace rb::media {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPartSuffix = ".part";

// The temporary names of this process's unfinished outputs, in fixed storage that a signal
// handler may read: a slot is 0 when free, 1 while being filled and 2 while it names a file.
struct Slot {
    std::atomic<int> state{0};
    char path[PATH_MAX];
};
Slot g_slots[64];
std::atomic<int> g_unslotted{0}; // unfinished outputs that found no free slot

int claimSlot(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        ++g_unslotted;
        return -1;
    }
    for (int i = 0; i < int(std::size(g_slots)); ++i) {
        int expected = 0;
        if (!g_slots[i].state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].state.store(2);
        return i;
    }
    ++g_unslotted;
    return -1;
}

// `slot` is -1 once released; -1 from the start is an output without a slot.
void releaseSlot(int& slot, bool& released) {
    if (released) return;
    released = true;
    if (slot >= 0)
        g_slots[slot].state.store(0);
    else
        --g_unslotted;
    slot = -1;
}

// Whether one of this process's unfinished outputs has this temporary file name.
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
    return base::WriterMayBeRunning(pid, lastWritten);
}

// Renames only while the destination's name is free; EEXIST when it is taken.
int placeWithoutReplacing(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    int e = errno;
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP && e != EOPNOTSUPP) return e;
    // A file system that cannot rename so: a hard link takes the name only while it is free.
    if (::link(from, to) == 0) {
        ::unlink(from);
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

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

OutputFile::OutputFile(std::string destination, bool replace)
    : m_destination(std::move(destination)), m_replace(replace) {
    static std::atomic<unsigned> counter{0};
    const fs::path dest(m_destination);
    const fs::path folder = dest.parent_path();
    const std::string suffix =
        "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + kPartSuffix;
    // However long the destination's name, the temporary one stays within the folder's limit.
    long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    std::string name = dest.filename().string();
    const size_t room = size_t(limit) > suffix.size() + 1 ? size_t(limit) - suffix.size() - 1 : 0;
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // whole characters
        name.resize(cut);
    }
    m_temp = (folder / ("." + name + suffix)).string();
    m_slot = claimSlot(m_temp);
}

OutputFile::~OutputFile() {
    if (!m_committed) Discard();
    releaseSlot(m_slot, m_released);
}

bool OutputFile::Commit(std::string* error) {
    m_taken = false;
    auto failWith = [&](int err) {
        if (error) *error = reason(err);
        Discard();
        return false;
    };
    // The data reaches the disk before the name does, so a crash right after the rename
    // never leaves an empty or torn file under the final name.
    const int fd = ::open(m_temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failWith(errno);
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (synced != 0 && synced != EINVAL && synced != EROFS) return failWith(synced);

    int r = 0;
    if (m_replace)
        r = ::rename(m_temp.c_str(), m_destination.c_str()) == 0 ? 0 : errno;
    else
        r = placeWithoutReplacing(m_temp.c_str(), m_destination.c_str());
    if (r != 0) {
        m_taken = !m_replace && r == EEXIST;
        return failWith(r);
    }
    syncFolder(fs::path(m_destination).parent_path());
    m_committed = true;
    releaseSlot(m_slot, m_released);
    return true;
}

void OutputFile::Discard() {
    ::unlink(m_temp.c_str());
    releaseSlot(m_slot, m_released);
}

int OutputFile::RemoveStale(const std::string& folder) {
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

void OutputFile::RemoveOwnNow() {
    for (Slot& s : g_slots)
        if (s.state.load() == 2) ::unlink(s.path);
}

} // namespace rb::media
