/*
 * Tests WorkFolder: each run gets its own run-PID-N folder under a shared parent, folders left by
 * processes that have ended are removed when a WorkFolder is made, and file names are cut to a
 * byte limit without splitting a UTF-8 character. Path() ends with a separator, and FileFor joins
 * it to the prefix, name and suffix.
 */
#include "files/WorkFolder.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using rb::base::WorkFolder;
namespace fs = std::filesystem;

namespace {
// Creates the file, or overwrites it, with one byte.
void touch(const std::string& path) {
    std::ofstream(path) << "x";
}

} // namespace

TEST(WorkFolder, EachRunHasItsOwnFolderAndTakesItAway) {
    QTemporaryDir tmp;
    const std::string parent = tmp.path().toStdString() + "/dest/tmp";
    {
        WorkFolder a(parent), b(parent);
        ASSERT_TRUE(a.Ok()) << a.Error();
        ASSERT_TRUE(b.Ok()) << b.Error();
        EXPECT_NE(a.Path(), b.Path());
        touch(a.FileFor("1-", "clip.avi", ".mpeg"));
        // FileFor gave Path() followed by prefix, name and suffix, with nothing between them.
        EXPECT_TRUE(fs::exists(a.Path() + "1-clip.avi.mpeg"));
        a.Remove();
        // After Remove, Path() may be empty; a path that cannot exist is then checked so the test
        // still means something.
        EXPECT_FALSE(fs::exists(a.Path().empty() ? parent + "/none" : a.Path()));
        EXPECT_TRUE(fs::exists(parent)); // b is still in it
    }
    // The last one out takes the working folder with it, but never what a user put there.
    EXPECT_FALSE(fs::exists(parent));
    fs::create_directories(parent);
    touch(parent + "/mine.txt");
    { WorkFolder c(parent); }
    EXPECT_TRUE(fs::exists(parent + "/mine.txt"));
}

TEST(WorkFolder, RemovesOnlyTheFoldersOfGoneProcesses) {
    QTemporaryDir tmp;
    const std::string parent = tmp.path().toStdString() + "/";
    // Named after a process that no longer runs, so it is stale.
    const std::string gone = parent + "run-" + std::to_string(rb::test::GonePid()) + "-0";
    // This process's id with a counter no WorkFolder here created, so it is removed as well.
    const std::string reused = parent + "run-" + std::to_string(::getpid()) + "-999"; // not made by us
    const std::string living = parent + "run-" + std::to_string(::getppid()) + "-0";
    // Names that do not follow the run-PID-N pattern, such as run-x-1 or a track folder, are never
    // touched.
    for (const std::string& f : {gone, reused, living, parent + "run-x-1", parent + "2-clip.avi.mpeg.d"}) {
        fs::create_directories(f);
        touch(f + "/1-song.wav.wav");
    }
    WorkFolder mine(parent);
    ASSERT_TRUE(mine.Ok());
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(fs::exists(reused));
    EXPECT_TRUE(fs::exists(living + "/1-song.wav.wav"));
    EXPECT_TRUE(fs::exists(parent + "run-x-1"));
    EXPECT_TRUE(fs::exists(parent + "2-clip.avi.mpeg.d"));
    // A later run of this process leaves this run's folder alone.
    EXPECT_EQ(WorkFolder::RemoveStale(parent), 0);
    EXPECT_TRUE(fs::exists(mine.Path()));
}

TEST(WorkFolder, NamesStayWithinTheLimit) {
    struct Case {
        std::string prefix, name, suffix;
        std::size_t limit;
        std::string expected;
    };
    const std::string e = "\xC3\xA9"; // two bytes
    // The limit counts bytes. With 255 a's, "12-" and ".mpeg" take 8 and leave 247. With a limit
    // of 10 and 6 bytes of affixes, 4 are left, which is "ab" and one é. When the affixes alone
    // pass the limit, the name is dropped and the affixes are kept.
    const Case cases[] = {
        {"1-", "song.wav", ".wav", 255, "1-song.wav.wav"},
        {"12-", std::string(255, 'a'), ".mpeg", 255, "12-" + std::string(247, 'a') + ".mpeg"},
        {"1-", "ab" + e + e, ".wav", 10, "1-ab" + e + ".wav"}, // never half a character
        {"1-", "abc", ".wav", 3, "1-.wav"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorkFolder::FitName(c.prefix, c.name, c.suffix, c.limit), c.expected) << c.name;

    QTemporaryDir tmp;
    WorkFolder w(tmp.path().toStdString());
    // A 255-byte name must still give a file that can be created.
    const std::string path = w.FileFor("3-", std::string(255, 'n'), ".wav");
    touch(path);
    EXPECT_TRUE(fs::exists(path));
}
