// The splitter on real files: clips made with the ffmpeg tool, split by the real conversion
// control, every part read back with ffprobe.
#include "core/convert/cVideo.h"
#include "core/convert/cVideoPort.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Prompt.h"
#include "core/split/SplitRun.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QEventLoop>
#include <gtest/gtest.h>

using namespace rb;

namespace {

// A clip of `seconds` with a picture (a key frame every 2.5 s) and sound, small and fast.
QString MakeSource(const test::TempHome& home, int seconds) {
    const QString path = home.file(QStringLiteral("src%1.avi").arg(seconds));
    const QString d = QString::number(seconds);
    const bool ok = test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=" + d, "-f",
                                     "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=" + d,
                                     "-c:v", "mpeg4", "-g", "25", "-c:a", "pcm_s16le"},
                                    path);
    return ok ? path : QString();
}

double Seconds(const QString& path) {
    return test::Probe(path, "format=duration").toDouble();
}

// The picture's own duration: mp3 sound in AVI is rounded up to whole frames of 1152 samples,
// which lengthens every part's file by up to 52 ms at 22050 Hz without any sound twice.
double PictureSeconds(const QString& path) {
    return test::Probe(path, "stream=duration", "v:0").toDouble();
}

// The pictures the file holds, counted packet by packet.
int Pictures(const QString& path) {
    QString out;
    test::RunProgram("ffprobe",
                     {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                      "stream=nb_read_packets", "-of", "default=nw=1:nk=1", path},
                     &out);
    return out.trimmed().toInt();
}

struct MediaCase {
    const char* name;
    SplitMode mode;
    const char* number;
    int sourceSeconds;
    bool copy;                   // "Same Video Codec"
    std::vector<double> lengths; // of the parts made; empty: refused
};

std::ostream& operator<<(std::ostream& os, const MediaCase& c) {
    return os << c.name;
}

class SplitMedia : public ::testing::TestWithParam<MediaCase> {
protected:
    test::TempHome home;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    void SetUp() override {
        PrepareDataFolders();
        SetPromptService(prompt);
    }
    void TearDown() override { SetPromptService(nullptr); }
};

} // namespace

TEST_P(SplitMedia, PartsJoinUpToTheSource) {
    const MediaCase& c = GetParam();
    const QString source = MakeSource(home, c.sourceSeconds);
    ASSERT_FALSE(source.isEmpty());
    const QString out = home.file("parts");

    cVideo video;
    cVideoPort port(video);
    SplitRun run(port);
    port.attach(run);
    SplitSettings settings;
    settings.destFolder = out;
    settings.formatItem = "AVI - Audio-Video Interleave";
    settings.mode = c.mode;
    settings.number = c.number;
    if (c.copy) {
        settings.control.VideoCodec = 3; // "Same Video Codec"
        settings.videoCopied = true;
    }
    SplitSource s;
    s.path = source;
    s.displayName = "clip.avi";
    QDir().mkpath(out);
    ASSERT_TRUE(run.Start(settings, s));
    QEventLoop loop;
    QObject::connect(&run, &SplitRun::finished, &loop, &QEventLoop::quit);
    if (run.isRunning()) loop.exec();

    const QStringList made = QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    if (c.lengths.empty()) {
        EXPECT_EQ(prompt->asked, QStringList{"Source file length is to small." + QString(7, ' ')});
        EXPECT_TRUE(made.isEmpty()) << made.join(' ').toStdString();
        return;
    }
    EXPECT_EQ(run.end(), run::RunEnd::Completed);
    EXPECT_FALSE(run.hadError()) << prompt->asked.join('\n').toStdString();
    ASSERT_EQ(made.size(), int(c.lengths.size())) << made.join(' ').toStdString();
    double sum = 0;
    int pictures = 0;
    for (size_t i = 0; i < c.lengths.size(); ++i) {
        const QString part = out + QStringLiteral("/%1.AVI").arg(i + 1);
        const double d = PictureSeconds(part);
        EXPECT_NEAR(d, c.lengths[i], 0.15) << part.toStdString();
        EXPECT_NEAR(Seconds(part), c.lengths[i], 0.25) << part.toStdString();
        // Each part begins with a picture of its own.
        EXPECT_EQ(test::Probe(part, "frame=key_frame", "v:0").section('\n', 0, 0), "1") << part.toStdString();
        sum += d;
        pictures += Pictures(part);
    }
    // No gap at a cut and no picture twice, beyond one frame a part: the AVI files this build
    // writes hold one picture packet fewer than their frames (an empty slot after the first
    // picture), the whole converted file as much as each part.
    EXPECT_NEAR(pictures, Pictures(source), double(made.size()));
    // That slot lengthens every part by a frame, copied or re-encoded (each keeps its last
    // picture).
    EXPECT_NEAR(sum, PictureSeconds(source) + 0.1 * made.size(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Split, SplitMedia,
    ::testing::Values(
        // Starts 0, 16.67, 33.33, 50, 66.67, 83.33: a sixth each, to within a frame.
        MediaCase{"SixParts", SplitMode::ByParts, "6", 100, false, std::vector<double>(6, 100.0 / 6)},
        MediaCase{"EightParts", SplitMode::ByParts, "8", 100, false, std::vector<double>(8, 12.5)},
        MediaCase{"SixtiesOf150", SplitMode::BySeconds, "60", 150, false, {60, 60, 30}},
        MediaCase{"SixtiesOf60", SplitMode::BySeconds, "60", 60, false, {}},
        MediaCase{"SixtiesOf61", SplitMode::BySeconds, "60", 61, false, {60, 1}},
        // Copied, the cuts move to the key frames at or before 16.67, 33.33, 50, 66.67 and 83.33 s:
        // 15, 32.5, 50, 65 and 82.5.
        MediaCase{"SixCopiedParts", SplitMode::ByParts, "6", 100, true, {15, 17.5, 17.5, 15, 17.5, 17.5}}),
    [](const auto& info) { return std::string(info.param.name); });
