// The temporary output file: its name's length, putting it in place without replacing, and
// the removal of leftovers whose writers are gone.
#include "media/convert/OutputFile.h"
#include "MediaTestUtil.h"
#include "files/AtomicFile.h"
#include "media/convert/ConvertErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace rb;
using namespace rb::test;

namespace {

std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A file that cannot be opened reads as "<missing>", which no expected content matches.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The ASSERT leaves only this helper, not the test that called it.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One one-second clip with picture and sound is made once for the whole suite. Its temporary
// folder holds every test's outputs and is deleted after the last test.
class OutputFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(MakeMedia(s_dir->filePath("av.mp4"),
                              {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi",
                               "-i", "sine=duration=1", "-pix_fmt", "yuv420p"}));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString path(const QString& name) { return s_dir->filePath(name); }
    static QTemporaryDir* s_dir;
};
QTemporaryDir* OutputFileTest::s_dir = nullptr;

// The ASCII name is 251 + 4 = 255 bytes. The accented one is 125 × 2 + 5 = 255 bytes, so
// shortening it for the temporary name can cut between the two bytes of one "é".
TEST_F(OutputFileTest, LongNamesConvertWithinTheNameLimit) {
    // 255 bytes is the longest name the folder takes; "é" is two bytes, so a cut can fall
    // inside one.
    const QString ascii = QString(251, 'a') + ".avi";
    const QString accented = QString(125, QChar(0xe9)) + "b.avi"; // 250 + 5 bytes
    for (const QString& name : {QString("short.avi"), ascii, accented}) {
        SCOPED_TRACE(name.size());
        ASSERT_LE(QFile::encodeName(name).size(), 255);
        {
            media::OutputFile out(local(path(name)));
            const std::string tempName = out.TempPath().substr(out.TempPath().rfind('/') + 1);
            EXPECT_LE(tempName.size(), 255u);
            // A character cut in half would not survive the round trip through QString, so equal
            // texts mean the name holds whole characters.
            EXPECT_EQ(QString::fromUtf8(tempName.c_str()).toUtf8().toStdString(),
                      tempName); // whole characters
        }
        // Format position 1 of the list makes an MPEG-4 part 2 video, as the codec check below
        // expects.
        const Outcome o = Convert(Settings(path("av.mp4"), path(name), 1));
        ASSERT_TRUE(o.produced) << o.describe();
        EXPECT_EQ(Codecs(path(name), "v"), "mpeg4");
    }
    EXPECT_TRUE(Leftovers(s_dir->path()).isEmpty());
}

TEST_F(OutputFileTest, WithoutReplacingAFileThatAppearedStays) {
    const QString dest = path("raced.txt");
    QFile::remove(dest);
    {
        // Free name: it goes in place.
        media::OutputFile out(local(dest), false);
        write(QString::fromStdString(out.TempPath()), "mine");
        std::string why;
        ASSERT_TRUE(out.Commit(&why)) << why;
        EXPECT_EQ(readAll(dest), "mine");
    }
    // With the destination taken by "theirs", Commit succeeds only when replacing is allowed.
    // Without replacing, Taken reports the clash and the other file stays. Either way the
    // temporary file is gone afterwards.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replacing" : "not replacing");
        write(dest, "theirs");
        media::OutputFile out(local(dest), replace);
        const QString temp = QString::fromStdString(out.TempPath());
        write(temp, "mine");
        std::string why;
        EXPECT_EQ(out.Commit(&why), replace);
        EXPECT_EQ(out.Taken(), !replace);
        EXPECT_EQ(readAll(dest), replace ? "mine" : "theirs");
        EXPECT_FALSE(QFile::exists(temp));
    }

    // A conversion that finds the name taken at its end says so, without an error, or with
    // one when nobody listens for it.
    auto s = Settings(path("av.mp4"), path("raced.avi"), 1);
    s.replaceExisting = false;
    write(path("raced.avi"), "theirs");
    int taken = 0, dones = 0;
    std::vector<int> codes;
    media::ConvertEvents ev;
    ev.error = [&](int code, const std::string&) { codes.push_back(code); };
    ev.destinationTaken = [&] { ++taken; };
    ev.done = [&](bool produced) {
        ++dones;
        EXPECT_FALSE(produced);
    };
    // With a destinationTaken handler, the taken name is reported through it, with no error event
    // and one done(false). Convert sets no such handler, so the same case then fails with
    // kDestinationFailed.
    std::atomic<bool> abort{false};
    media::ConvertJob::RunHere(s, ev, abort);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(dones, 1);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(readAll(path("raced.avi")), "theirs");
    const Outcome o = Convert(s);
    EXPECT_EQ(o.failure(), media::kDestinationFailed) << o.describe();
    EXPECT_EQ(readAll(path("raced.avi")), "theirs");
    EXPECT_TRUE(Leftovers(s_dir->path()).isEmpty());
}

TEST_F(OutputFileTest, LeftoversOfWritersThatAreGoneAreRemoved) {
    QTemporaryDir dir;
    QFile pidMax("/proc/sys/kernel/pid_max");
    ASSERT_TRUE(pidMax.open(QIODevice::ReadOnly));
    // One past pid_max can never be a running process's id.
    const long long noSuchPid = pidMax.readAll().trimmed().toLongLong() + 1;
    const QString me = QString::number(::getpid());
    // Builds a temporary name as ".<name>.<pid>-3.part", the form RemoveStale looks for.
    auto part = [&](const QString& name, const QString& pid) {
        return dir.filePath("." + name + "." + pid + "-3.part");
    };

    media::OutputFile running(local(dir.filePath("running.avi")));
    write(QString::fromStdString(running.TempPath()), "at work");
    const QString gone = part("gone.avi", QString::number(noSuchPid));
    const QString mineFromBefore = part("old.avi", me); // an earlier process that had this pid
    const QString parents = part("parent.avi", QString::number(::getppid()));
    const QString reused = part("reused.avi", "1"); // pid 1 started long after the year 2000
    // Each of these misses that form somewhere, so none may be touched.
    const QStringList others{dir.filePath(".notemp.part"), dir.filePath("plain.12-0.part"),
                             dir.filePath(".x.avi.12-x.part"), dir.filePath("keep.avi")};
    for (const QString& f : QStringList{gone, mineFromBefore, parents, reused} + others)
        write(f, "half");
    // Dates the file to the year 2000, older than pid 1's start. A process with that pid therefore
    // cannot have written it.
    utimbuf old{946684800, 946684800};
    ASSERT_EQ(::utime(QFile::encodeName(reused).constData(), &old), 0);

    // Three are removed: the absent pid, this pid's file that this process does not hold open, and
    // the file older than pid 1. The parent's file and this process's live one stay.
    EXPECT_EQ(base::AtomicFile::RemoveStale(local(dir.path())), 3);
    EXPECT_FALSE(QFile::exists(gone));
    EXPECT_FALSE(QFile::exists(mineFromBefore));
    EXPECT_FALSE(QFile::exists(reused));
    EXPECT_TRUE(QFile::exists(parents));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(running.TempPath())));
    for (const QString& f : others)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();

    // What a program that has to end at once takes with it.
    base::AtomicFile::RemoveOwnNow();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(running.TempPath())));
    EXPECT_TRUE(QFile::exists(parents));
}

} // namespace
