// The CD writer's way through libburn, on a machine without a CD writer: libburn's "stdio:"
// pseudo-drives (a file standing in for a drive) stand in. They take no audio and only one track
// a disc, so the tracks go on as data: the same descriptors handed to libburn, the same sources,
// the same write and progress. A disc of the burner's own layout is refused, and the refusal
// goes through the same hands.
#include "media/burn/CdWriter.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace rb;
using namespace rb::media::burn;

namespace {
// Descriptors closed that were not open: a close of a number whose file was closed already,
// which in a program with other threads may just as well close another thread's new file.
std::atomic<int> g_closedTwice{0};
} // namespace

// Every close of this program goes through here first.
extern "C" int close(int fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "close"));
    const int r = real(fd);
    if (r != 0 && errno == EBADF && fd >= 0) ++g_closedTwice;
    return r;
}

namespace {

int OpenDescriptors() {
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

struct Sink : BurnSink {
    int code = 0;
    std::string error;
    void Progress(int, int) override {}
    void Stage(BurnStage, int) override {}
    void Log(const std::string&) override {}
    void Error(int c, const std::string& text) override {
        code = c;
        error = text;
    }
};

class CdWriterPath : public ::testing::Test {
protected:
    test::TempHome home;
    // A track file: a 44-byte header, then `seconds` of a tone as CD sound.
    BurnTrack Track(const QString& name, int frequency, double seconds) {
        const QString raw = home.file(name + ".raw");
        EXPECT_TRUE(test::RunFfmpeg(
            {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(seconds),
             "-f", "s16le", "-ac", "2", "-ar", "44100"},
            raw));
        QFile in(raw);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray sound = in.readAll();
        QFile out(home.file(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(44, 'H') + sound);
        return {QFile::encodeName(out.fileName()).toStdString(), 44, sound.size()};
    }
    QByteArray SoundOf(const BurnTrack& t) {
        QFile f(QString::fromStdString(t.path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().mid(t.dataOffset);
    }
};

} // namespace

TEST_F(CdWriterPath, EachDescriptorIsLibburnsOnceHandedOver) {
    const BurnTrack one = Track("one.wav", 440, 1.5), two = Track("two.wav", 880, 1),
                    three = Track("three.wav", 660, 2);
    const BurnTrack missing{QFile::encodeName(home.file("gone.wav")).toStdString(), 44, 1000};
    const struct {
        const char* what;
        TrackLayout layout;
        std::vector<BurnTrack> tracks;
        const char* error; // empty when the disc is made
    } cases[] = {
        {"one data track", TrackLayout::Data, {one}, ""},
        // The burner's layout: libburn takes the sources, then refuses to write them.
        {"three data tracks", TrackLayout::Data, {one, two, three}, "multi track capability lacking"},
        // A track that cannot be read after others were handed over.
        {"a missing track", TrackLayout::Data, {one, missing, three}, "Cannot read the track"},
        // Audio is for CDs: said before libburn is asked.
        {"audio", TrackLayout::Audio, {one, two}, "Not a CD."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString image = home.file(QStringLiteral("drive%1.img").arg(++n));
        std::string why;
        std::unique_ptr<BurnDrive> drive =
            GrabCdWriter("stdio:" + QFile::encodeName(image).toStdString(), c.layout, &why);
        ASSERT_TRUE(drive) << why;
        const int open = OpenDescriptors();
        g_closedTwice = 0;
        Sink sink;
        const std::atomic<bool> abort{false};
        const bool made = drive->Burn(c.tracks, 65535, sink, abort);
        EXPECT_EQ(made, std::string(c.error).empty()) << sink.error;
        EXPECT_NE(sink.error.find(c.error), std::string::npos) << sink.error;
        // Every track's descriptor was closed, and once.
        EXPECT_EQ(g_closedTwice.load(), 0);
        EXPECT_EQ(OpenDescriptors(), open);
        if (!made) continue;
        // The sound from the track's data offset on, its last sector filled with zeros.
        QFile disc(image);
        ASSERT_TRUE(disc.open(QIODevice::ReadOnly));
        const QByteArray written = disc.readAll();
        const QByteArray sound = SoundOf(one);
        ASSERT_EQ(written.size(), (sound.size() + 2047) / 2048 * 2048);
        EXPECT_TRUE(written.startsWith(sound));
        EXPECT_EQ(written.mid(sound.size()).count('\0'), written.size() - sound.size());
    }
}
