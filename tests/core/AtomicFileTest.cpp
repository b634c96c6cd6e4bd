// A file put in place whole or not at all: the replace policy, discarding, and every failing
// step (a short disk, a file-size limit, a failing sync or rename) keeping the old file.
#include "files/AtomicFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using rb::base::AtomicFile;
using rb::base::FileStatus;

// The next call of one system function fails with an error, as a failing disk would make it:
// the test program's own definitions stand in for the C library's.
namespace {
// One armed fault at a time. An error of 0 means nothing is armed. Skip counts the matching calls
// that still go through before the one that fails.
struct Fault {
    std::string call;
    int skip = 0; // calls let through first
    int error = 0;
};
Fault g_fault;

// Only a call whose name matches the armed one is counted or failed. Example: {"fsync", 1, EIO}
// lets the first fsync pass, because skip drops from 1 to 0. The second fsync fails with EIO.
// Firing clears g_fault, so the fault hits once, and a test can read g_fault.error == 0 afterwards
// to learn that it fired.
bool failNow(const char* call) {
    if (g_fault.error == 0 || g_fault.call != call) return false;
    if (g_fault.skip-- > 0) return false;
    errno = g_fault.error;
    g_fault = {};
    return true;
}
} // namespace

// When no fault is armed, each wrapper goes straight to the raw system call, which returns -1 and
// sets errno on failure just as the library function does.
extern "C" int fsync(int fd) {
    return failNow("fsync") ? -1 : int(::syscall(SYS_fsync, fd));
}
extern "C" int rename(const char* from, const char* to) noexcept {
    return failNow("rename") ? -1 : int(::syscall(SYS_rename, from, to));
}
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    return failNow("renameat2") ? -1 : int(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}
extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
    return failNow("linkat") ? -1 : int(::syscall(SYS_linkat, fromDir, from, toDir, to, flags));
}

namespace {

// How the writer reaches its temporary file.
enum class Mode { Unnamed, Named, ByPath };

// Labels each mode for SCOPED_TRACE and for the child's messages in the tmpfs test.
const char* name(Mode m) {
    return m == Mode::Unnamed ? "unnamed" : m == Mode::Named ? "named" : "by path";
}

// ByPath only reserves a name that the caller's own writer opens, so it reports an empty status,
// which the tests take as success. The other two modes open the temporary at once, visible for
// Named and hidden for Unnamed.
FileStatus begin(AtomicFile& file, Mode mode, const std::string& target, AtomicFile::Existing existing) {
    if (mode == Mode::ByPath) {
        file.Reserve(target, existing);
        return {};
    }
    return file.Create(target, existing,
                       mode == Mode::Named ? AtomicFile::Naming::Visible : AtomicFile::Naming::Hidden);
}

// A path writer (libav) opens the file by its name and writes through its own descriptor.
FileStatus write(AtomicFile& file, Mode mode, const std::string& bytes) {
    // Unnamed and Named write through the AtomicFile itself. ByPath plays the outside writer: it
    // opens the reserved path with truncation and writes it in a loop until every byte is written
    // or the first error stops it.
    if (mode != Mode::ByPath) return file.Write(bytes.data(), bytes.size());
    const int fd = ::open(file.Path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return {errno, "open"};
    int err = 0;
    for (size_t done = 0; done < bytes.size() && err == 0;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A short write only moves the offset on. If a size limit is hit part-way, the next write
        // fails and its errno (EFBIG or ENOSPC) ends the loop.
        if (n < 0)
            err = errno;
        else
            done += size_t(n);
    }
    // A close error is reported only when the writes themselves succeeded, so the first error
    // wins. Success returns code 0.
    if (::close(fd) != 0 && err == 0) err = errno;
    return {err, "write"};
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A distinct marker, so a missing target can be told from an empty one.
    if (!in) return "<missing>";
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void put(const std::string& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of the statement, before the next line
    // runs.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every name in the folder, hidden ones too, sorted.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(dir);
    }
    // Sorting lets the result be compared with a Names literal whatever order readdir gives.
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;
// Every test below loops over all three ways of reaching the temporary.
constexpr Mode kModes[] = {Mode::Unnamed, Mode::Named, Mode::ByPath};

} // namespace

// 3 modes × 2 policies × name free or taken gives 12 cases, each in a fresh folder. Only Keep with
// a file already there refuses, with EEXIST and a message naming the target.
TEST(AtomicFile, ReplacesOrKeepsTheFileAtTheTarget) {
    for (const Mode mode : kModes)
        for (const auto existing : {AtomicFile::Existing::Replace, AtomicFile::Existing::Keep})
            for (const bool there : {false, true}) {
                const bool replace = existing == AtomicFile::Existing::Replace;
                SCOPED_TRACE(std::string(name(mode)) + (replace ? ", replacing" : ", keeping") +
                             (there ? ", a file there" : ", the name free"));
                QTemporaryDir dir;
                const std::string folder = dir.path().toStdString();
                const std::string target = folder + "/list.flst";
                if (there) put(target, "theirs");
                AtomicFile file;
                ASSERT_TRUE(begin(file, mode, target, existing).Ok());
                ASSERT_TRUE(write(file, mode, "mine").Ok());
                const FileStatus placed = file.Commit();
                if (there && !replace) {
                    EXPECT_EQ(placed.code, EEXIST);
                    EXPECT_NE(placed.text.find(target), std::string::npos) << placed.text;
                    EXPECT_FALSE(file.Committed());
                    EXPECT_EQ(slurp(target), "theirs");
                } else {
                    EXPECT_TRUE(placed.Ok()) << placed.text;
                    EXPECT_TRUE(file.Committed());
                    EXPECT_EQ(slurp(target), "mine");
                }
                // In all 12 cases the folder ends with the target alone: no temporary is left
                // after a commit or a refusal.
                EXPECT_EQ(entries(folder), Names{"list.flst"});
            }
}

TEST(AtomicFile, WhatIsNotCommittedLeavesNothingBehind) {
    for (const Mode mode : kModes) {
        SCOPED_TRACE(name(mode));
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        const std::string target = folder + "/out.avi";
        put(target, "old");
        {
            AtomicFile file;
            ASSERT_TRUE(begin(file, mode, target, AtomicFile::Existing::Replace).Ok());
            ASSERT_TRUE(write(file, mode, "half").Ok());
            AtomicFile moved = std::move(file); // one owner, one removal
            // An unnamed temporary has no name in the folder, so only the old target is counted.
            // Named and ByPath add their temporary beside it.
            EXPECT_EQ(entries(folder).size(), moved.Path().empty() ? 1u : 2u);
            // A writer at work is never taken for one that is gone.
            EXPECT_EQ(AtomicFile::RemoveStale(folder), 0);
        }
        EXPECT_EQ(entries(folder), Names{"out.avi"});
        EXPECT_EQ(slurp(target), "old");
    }
    // A program that has to end at once takes its named files with it.
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    AtomicFile file;
    // A Visible temporary is used here because only a named file has an entry that RemoveOwnNow
    // can take away.
    ASSERT_TRUE(
        file.Create(folder + "/image.bin", AtomicFile::Existing::Keep, AtomicFile::Naming::Visible).Ok());
    EXPECT_EQ(entries(folder).size(), 1u);
    // Called while file is still alive: the entry goes at once, not at destruction.
    AtomicFile::RemoveOwnNow();
    EXPECT_TRUE(entries(folder).empty());
}

TEST(AtomicFile, AFailingSyncOrRenameKeepsTheOldFile) {
    using E = AtomicFile::Existing;
    // Each case fails one call during Commit. oldThere says whether a previous target exists,
    // which decides what must remain.
    const struct {
        const char* call;
        int skip;
        Mode mode;
        E existing;
        bool oldThere;
    } cases[] = {
        {"fsync", 0, Mode::Unnamed, E::Replace, true},  {"fsync", 0, Mode::Named, E::Keep, false},
        {"fsync", 0, Mode::ByPath, E::Replace, true},   {"rename", 0, Mode::Named, E::Replace, true},
        {"rename", 0, Mode::Unnamed, E::Replace, true}, {"rename", 0, Mode::ByPath, E::Replace, true},
        {"renameat2", 0, Mode::Named, E::Keep, false},  {"linkat", 0, Mode::Unnamed, E::Keep, false},
        {"linkat", 0, Mode::Unnamed, E::Replace, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + ", " + name(c.mode));
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        const std::string target = folder + "/scenario.xml";
        if (c.oldThere) put(target, "old");
        AtomicFile file;
        ASSERT_TRUE(begin(file, c.mode, target, c.existing).Ok());
        if (std::string(c.call) == "linkat" && !file.Path().empty()) continue; // no unnamed files here
        // 10000 bytes, so the commit has real data to sync or move.
        ASSERT_TRUE(write(file, c.mode, std::string(10000, 'n')).Ok());
        // Armed only after the write, so the fault can only strike inside Commit.
        g_fault = {c.call, c.skip, EIO};
        const FileStatus placed = file.Commit();
        // failNow clears g_fault when it fires, so a zero error proves the armed call was reached.
        const bool faultHit = g_fault.error == 0;
        g_fault = {};
        ASSERT_TRUE(faultHit);
        EXPECT_EQ(placed.code, EIO);
        EXPECT_NE(placed.text.find(target), std::string::npos) << placed.text;
        EXPECT_FALSE(file.Committed());
        // The old content, or no file at all, with no temporary left beside it.
        EXPECT_EQ(slurp(target), c.oldThere ? "old" : "<missing>");
        EXPECT_EQ(entries(folder), c.oldThere ? Names{"scenario.xml"} : Names{});
    }

    // The folder's sync fails once the file has its name: told, and the new file is there.
    QTemporaryDir dir;
    const std::string target = dir.path().toStdString() + "/a.txt";
    put(target, "old");
    AtomicFile file;
    ASSERT_TRUE(file.Create(target, E::Replace).Ok());
    ASSERT_TRUE(file.Write("new", 3).Ok());
    // Skip 1 lets Commit's first fsync through and fails its second.
    g_fault = {"fsync", 1, EIO};
    const FileStatus placed = file.Commit();
    g_fault = {};
    EXPECT_EQ(placed.code, EIO);
    // Committed stays true even though an error is returned, because the new file already holds
    // the target's name.
    EXPECT_TRUE(file.Committed());
    EXPECT_EQ(slurp(target), "new");
    EXPECT_EQ(entries(dir.path().toStdString()), Names{"a.txt"});

    // A recording under a name of its own stays there when it cannot take the target's.
    const std::string recording = dir.path().toStdString() + "/a.txt.capturing-1.avi";
    {
        AtomicFile capture;
        // The third argument gives the writer a path of its own to write to, instead of a
        // temporary.
        capture.Reserve(target, E::Replace, recording);
        ASSERT_TRUE(write(capture, Mode::ByPath, "frames").Ok());
        g_fault = {"rename", 0, EIO};
        EXPECT_EQ(capture.Commit().code, EIO);
        g_fault = {};
        // Unlike the earlier Visible temporary, the recording is expected to survive both this
        // call and capture's destruction.
        AtomicFile::RemoveOwnNow();
    }
    EXPECT_EQ(slurp(recording), "frames");
    EXPECT_EQ(slurp(target), "new");
}

TEST(AtomicFile, WritingPastTheFileSizeLimitKeepsTheOldFile) {
    for (const Mode mode : kModes) {
        SCOPED_TRACE(name(mode));
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        const std::string target = folder + "/track.wav";
        put(target, "old");
        // 256 KiB against a 64 KiB limit, so every mode fails part-way.
        const std::string big(256 * 1024, 'n');
        FileStatus wrote;
        {
            AtomicFile file;
            ASSERT_TRUE(begin(file, mode, target, AtomicFile::Existing::Replace).Ok());
            // Writing past the limit fails with EFBIG instead of ending the process.
            rlimit old{};
            ::getrlimit(RLIMIT_FSIZE, &old);
            // The default action of SIGXFSZ ends the process. Ignoring it turns the oversize write
            // into an EFBIG error, and both the limit and the handler are restored right after the
            // one write.
            const auto handler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit lim = old;
            lim.rlim_cur = 64 * 1024;
            ::setrlimit(RLIMIT_FSIZE, &lim);
            wrote = write(file, mode, big);
            ::setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, handler);
        }
        // The uncommitted file was destroyed at the end of the block above, so its temporary is
        // already gone when these checks run.
        EXPECT_EQ(wrote.code, EFBIG);
        EXPECT_EQ(slurp(target), "old");
        EXPECT_EQ(entries(folder), Names{"track.wav"});
        // With room, the same write goes through whole.
        AtomicFile file;
        ASSERT_TRUE(begin(file, mode, target, AtomicFile::Existing::Replace).Ok());
        ASSERT_TRUE(write(file, mode, big).Ok());
        ASSERT_TRUE(file.Commit().Ok());
        EXPECT_EQ(slurp(target), big);
    }
}

TEST(AtomicFile, AFullFileSystemKeepsTheOldFile) {
    // A 64 KB tmpfs of the test's own, mounted in a child in a mount namespace of its own so that
    // nothing outlives it. The child says what went wrong on its stderr and in its exit code.
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // A separate exit code turns a system that refuses the mount into a skip rather than a
    // failure.
    constexpr int kRefused = 77;
    // The mount needs a namespace of its own, so the work runs in a forked child. The parent only
    // reads the exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Making / private keeps the tmpfs mount from spreading back into the parent's namespace.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
            std::perror("mounting a tmpfs");
            ::_exit(kRefused);
        }
        // _exit ends the child without running the test framework's exit handlers, which belong to
        // the parent.
        auto check = [](bool ok, const std::string& what) {
            if (ok) return;
            std::fprintf(stderr, "%s\n", what.c_str());
            ::_exit(1);
        };
        const std::string target = folder + "/list.flst";
        // 20 KiB of old content plus a 128 KiB write is more than the 64 KiB tmpfs holds, so each
        // mode must meet ENOSPC.
        const std::string old(20 * 1024, 'o');
        put(target, old);
        for (const Mode mode : kModes) {
            const std::string m = name(mode);
            {
                AtomicFile file;
                check(begin(file, mode, target, AtomicFile::Existing::Replace).Ok(), m + ": begin");
                const FileStatus wrote = write(file, mode, std::string(128 * 1024, 'n'));
                check(wrote.code == ENOSPC, m + ": the write said " + std::to_string(wrote.code));
            }
            check(slurp(target) == old, m + ": the old file changed");
            check(entries(folder) == Names{"list.flst"}, m + ": something was left beside it");
        }
        // The room the failed writes took is free again.
        AtomicFile file;
        // Succeeds only if the failed temporaries released their blocks.
        check(file.Create(target, AtomicFile::Existing::Replace).Ok() && file.Write("new", 3).Ok() &&
                  file.Commit().Ok(),
              "a small write after them failed");
        check(slurp(target) == "new", "the small write is not there");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // WEXITSTATUS is read only after WIFEXITED has been checked.
    if (WEXITSTATUS(status) == kRefused) GTEST_SKIP() << "this system refuses to mount a tmpfs here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's message above";
}
