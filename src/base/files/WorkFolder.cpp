/*
 * Makes a fresh run folder "run-<pid>-<n>/" inside a parent, after sweeping away run folders whose
 * pid names a process that is gone or that started after the folder was last written. A
 * process-wide set under a mutex records the folders this process made and has not removed, so the
 * sweep spares this process's live folders but takes those left by an earlier holder of the same
 * pid. Remove, run by the destructor and before a move assignment takes over another folder,
 * deletes the tree, drops it from the set and then tries the parent. A move clears the source's
 * path, so exactly one object removes each folder.
 */
#include "WorkFolder.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace rb::base {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "run-";

// The run folders this process made and has not removed: a folder with this process's pid
// that is not among them was left by an earlier process that had the same pid.
std::mutex g_ownMutex;
// A function-local static, built on first use, so it exists whenever a constructor or RemoveStale
// reaches it.
std::set<std::string>& ownFolders() {
    static std::set<std::string> folders;
    return folders;
}

bool isOwn(const std::string& path) {
    std::lock_guard lock(g_ownMutex);
    return ownFolders().count(path) > 0;
}

// The pid of a run folder's name "run-<pid>-<n>", or 0 for any other name.
pid_t pidOf(const std::string& name) {
    const size_t len = std::strlen(kPrefix);
    if (name.compare(0, len, kPrefix) != 0) return 0;
    const std::string rest = name.substr(len);
    const size_t dash = rest.find('-');
    // For "run-1234-7": rest is "1234-7" and dash is 4, every other byte is a digit, and strtol
    // stops at the dash, giving 1234. An empty pid, a missing dash, more than nine digits or
    // nothing after the dash gives 0.
    if (dash == 0 || dash == std::string::npos || dash > 9 || dash + 1 >= rest.size()) return 0;
    for (size_t i = 0; i < rest.size(); ++i)
        if (i != dash && (rest[i] < '0' || rest[i] > '9')) return 0;
    return pid_t(std::strtol(rest.c_str(), nullptr, 10));
}

// When a process started, in seconds since the epoch; -1 when that cannot be read.
double processStart(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    const size_t close = line.rfind(')'); // the command name may hold blanks and brackets
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    unsigned long long ticks = 0;
    // Fields are counted from 3 because the text after ')' begins with the state; field 22 is the
    // start time in clock ticks after boot.
    for (int n = 3; n <= 22 && fields >> field; ++n)
        if (n == 22) ticks = std::strtoull(field.c_str(), nullptr, 10);
    std::ifstream all("/proc/stat");
    long long boot = -1;
    while (std::getline(all, line))
        if (line.rfind("btime ", 0) == 0) boot = std::strtoll(line.c_str() + 6, nullptr, 10);
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (boot < 0 || ticks == 0 || hz <= 0) return -1;
    // With btime 1000, 500 ticks and 100 ticks a second, the process started at 1005.
    return double(boot) + double(ticks) / double(hz);
}

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::size_t nameLimit(const std::string& folder) {
    const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 on failure or for no limit; NAME_MAX is used then.
    return limit > 0 ? std::size_t(limit) : std::size_t(NAME_MAX);
}

void removeTree(const std::string& path) {
    std::error_code ec;
    fs::remove_all(fs::path(path), ec);
}

void removeIfEmpty(const std::string& folder) {
    ::rmdir(folder.c_str()); // fails, and leaves it, when anything is in it
}

} // namespace

bool WriterMayBeRunning(pid_t pid, std::time_t lastWritten) {
    if (pid <= 0) return false;
    // Signal 0 only tests existence; EPERM means the process exists, so only ESRCH counts as gone.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
    const double started = processStart(pid);
    constexpr double kSlack = 5;
    // With lastWritten 1000, a start at 1004 counts as the writer and one at 1006 does not. An
    // unreadable start time counts as running, so its folder is kept.
    return started < 0 || started <= double(lastWritten) + kSlack;
}

WorkFolder::WorkFolder(const std::string& parent) : m_parent(withSlash(parent)) {
    std::error_code ec;
    fs::create_directories(fs::path(m_parent), ec);
    if (ec) {
        m_error = ec.message();
        return;
    }
    RemoveStale(m_parent);
    // One counter shared by every WorkFolder and atomic, so constructors on different threads try
    // different n. Each EEXIST moves on to the next n; after 1000 of them EEXIST is reported.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string path = m_parent + kPrefix + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)) + "/";
        if (::mkdir(path.c_str(), 0777) == 0) {
            m_path = path;
            std::lock_guard lock(g_ownMutex);
            // Recorded under the lock before returning, so a RemoveStale on another thread of this
            // process skips the new folder.
            ownFolders().insert(m_path);
            return;
        }
        if (errno != EEXIST) {
            m_error = std::error_code(errno, std::generic_category()).message();
            return;
        }
    }
    m_error = std::error_code(EEXIST, std::generic_category()).message();
}

WorkFolder::~WorkFolder() {
    Remove();
}

WorkFolder::WorkFolder(WorkFolder&& other) noexcept
    : m_parent(std::move(other.m_parent)), m_path(std::move(other.m_path)),
      m_error(std::move(other.m_error)) {
    other.m_path.clear();
}

WorkFolder& WorkFolder::operator=(WorkFolder&& other) noexcept {
    if (this != &other) {
        Remove();
        m_parent = std::move(other.m_parent);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        other.m_path.clear();
    }
    return *this;
}

std::string WorkFolder::FileFor(const std::string& prefix, const std::string& name,
                                const std::string& suffix) const {
    return m_path + FitName(prefix, name, suffix, nameLimit(m_path));
}

std::string WorkFolder::FitName(const std::string& prefix, const std::string& name, const std::string& suffix,
                                std::size_t limit) {
    const std::size_t fixed = prefix.size() + suffix.size();
    std::string cut = name;
    if (fixed + cut.size() > limit) {
        std::size_t room = limit > fixed ? limit - fixed : 0;
        // With limit 255, prefix "12_" and suffix ".wav", room is 248; while cut[room] is a UTF-8
        // continuation byte (10xxxxxx) room steps back, so the resize drops the whole character.
        // When limit is at most the prefix and suffix, the name is emptied.
        while (room > 0 && (static_cast<unsigned char>(cut[room]) & 0xC0) == 0x80)
            --room; // whole characters
        cut.resize(room);
    }
    return prefix + cut + suffix;
}

void WorkFolder::Remove() {
    if (m_path.empty()) return;
    removeTree(m_path);
    {
        std::lock_guard lock(g_ownMutex);
        ownFolders().erase(m_path);
    }
    m_path.clear();
    // rmdir fails on a parent still holding other runs' folders, which leaves it in place.
    removeIfEmpty(m_parent);
}

int WorkFolder::RemoveStale(const std::string& parent) {
    const std::string folder = withSlash(parent);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    const int dfd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const pid_t pid = pidOf(name);
        if (pid <= 0) continue;
        struct stat st {};
        // Not following links means only a real directory with a run folder's name is removed,
        // never a link's target.
        if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
        const std::string path = folder + name + "/";
        // For this process's own pid, only folders missing from the set are removed; for any other
        // pid, the folder's modification time is weighed against the process's start.
        if (pid == ::getpid() ? isOwn(path) : WriterMayBeRunning(pid, st.st_mtime)) continue;
        removeTree(path);
        ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace rb::base
