// The joiner's run on real clips with the real conversion control and the shipped bridging
// scenario: items without sound or without a picture, and a file listed twice, checked by the
// joined file's length and by where each clip's tone sits in it.
#include "core/convert/ConverterPlan.h"
#include "core/convert/cVideo.h"
#include "core/convert/cVideoPort.h"
#include "core/join/JoinRun.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/scenarios/mdlScens.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Prompt.h"
#include "support/ScriptedConvertPort.h"
#include "support/TestEnv.h"
#include "support/WavChecks.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <gtest/gtest.h>

using namespace rb;

namespace {

struct Clip {
    const char* name;
    double seconds;
    int tone;                     // Hz; 0: no sound
    const char* size = "320x240"; // nullptr: no picture
    const char* rate = "25";
};

class JoinMedia : public ::testing::Test {
protected:
    test::TempHome home;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    void SetUp() override {
        ASSERT_TRUE(PrepareDataFolders());
        CheckScens();
        SetPromptService(prompt);
    }
    void TearDown() override { SetPromptService(nullptr); }

    QString make(const Clip& c) {
        const QString path = home.file(QStringLiteral("in/") + c.name);
        QDir().mkpath(home.file("in"));
        const QString d = QString::number(c.seconds);
        QStringList a;
        if (c.size)
            a << "-f"
              << "lavfi"
              << "-i" << QStringLiteral("testsrc=size=%1:rate=%2:duration=%3").arg(c.size, c.rate, d);
        if (c.tone)
            a << "-f"
              << "lavfi"
              << "-i" << QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(c.tone).arg(d);
        EXPECT_TRUE(test::RunFfmpeg(a, path)) << c.name;
        return path;
    }

    static ControlSettings scenario(const QString& name, QString* formatItem) {
        ScenarioModel model;
        EXPECT_TRUE(SelectScen(model, name)) << name.toStdString();
        RunSettings rs;
        ReadScenarioInto(rs, model);
        if (formatItem) *formatItem = rs.formatItem;
        return rs.control;
    }

    // Joins the files into `dest` as `name`.avi; `keep` answers an overwrite question (true
    // keeps the old file); `cells` are more cells of the rows, in order.
    // Returns the joined file, empty when the run failed.
    QString join(const QStringList& files, const QString& dest, const QString& name,
                 std::function<bool(const QString&)> keep = {},
                 const QList<QMap<QString, QString>>& cells = {}) {
        cVideo video;
        cVideoPort port(video);
        test::ScriptedItems items;
        for (int i = 0; i < files.size(); ++i)
            items.add(files[i], cells.value(i));
        JoinRun run(port, items);
        port.attach(run);
        run.setOverwritePolicy([keep](const QString& path) {
            return keep && keep(path) ? PromptAnswer::No : PromptAnswer::Yes;
        });
        JoinSettings s;
        s.destFolder = dest;
        s.namePattern = name + ".[dest_extension]";
        s.listName = "Clips";
        s.bridge = scenario("Joining Bridge", &s.bridgeFormatItem);
        s.destination = scenario("Video AVI - Audio Video Interleave (DIVX)", &s.destFormatItem);
        QDir().mkpath(dest);
        if (!run.Start(s)) return {};
        QEventLoop loop;
        QObject::connect(&run, &run::RunMachine::finished, &loop, &QEventLoop::quit);
        if (run.isRunning()) loop.exec();
        EXPECT_EQ(run.end(), run::RunEnd::Completed) << prompt->asked.join('\n').toStdString();
        EXPECT_EQ(run.failedCount(), 0) << prompt->asked.join('\n').toStdString();
        return dest + "/" + name + ".avi";
    }

    // The main frequency of the file's sound from `from` for `seconds`.
    double toneAt(const QString& file, double from, double seconds) {
        const QString wav = home.file(QStringLiteral("tone-%1.wav").arg(++m_cuts));
        if (!test::RunFfmpeg({"-ss", QString::number(from), "-t", QString::number(seconds), "-i", file, "-vn",
                              "-ac", "1", "-c:a", "pcm_s16le"},
                             wav))
            return -1;
        return test::MainFrequency(wav);
    }

    // The picture's mean brightness (0..255) at `at` seconds, -1 when it cannot be read.
    double brightnessAt(const QString& file, double at) {
        const QString raw = home.file(QStringLiteral("frame-%1.gray").arg(++m_cuts));
        if (!test::RunFfmpeg({"-ss", QString::number(at), "-i", file, "-frames:v", "1", "-vf",
                              "scale=1:1,format=gray", "-f", "rawvideo"},
                             raw))
            return -1;
        QFile f(raw);
        return f.open(QIODevice::ReadOnly) && f.size() == 1 ? double(uchar(f.readAll()[0])) : -1;
    }

    // Every clip's length adds up, picture and sound run to the end, and each clip's tone is
    // heard while its picture shows (away from the joins by a few tenths of a second).
    void expectInOrder(const QString& joined, const std::vector<Clip>& clips) {
        double total = 0;
        for (const Clip& c : clips)
            total += c.seconds;
        EXPECT_NEAR(test::Probe(joined, "format=duration").toDouble(), total, 0.5);
        EXPECT_NEAR(test::Probe(joined, "stream=duration", "a:0").toDouble(), total, 0.5)
            << "the sound runs to the end";
        EXPECT_NEAR(test::Probe(joined, "stream=duration", "v:0").toDouble(), total, 0.5);
        double at = 0;
        for (const Clip& c : clips) {
            if (c.tone) {
                EXPECT_NEAR(toneAt(joined, at + 0.3, c.seconds - 0.6), c.tone, test::kFrequencyTolerance)
                    << c.name << " from " << at << " s";
            }
            // A clip without a picture shows black, not the clip before it held still.
            const double light = brightnessAt(joined, at + c.seconds / 2);
            if (c.size)
                EXPECT_GT(light, 40) << c.name;
            else
                EXPECT_LT(light, 30) << c.name;
            at += c.seconds;
        }
    }

private:
    int m_cuts = 0;
};

} // namespace

// An item without sound is given silence, and one without a picture black, for its whole
// length: the next item's sound stays with its picture.
TEST_F(JoinMedia, ItemsWithoutSoundOrPictureKeepTheOthersInStep) {
    const Clip first{"a.mp4", 2.0, 440};
    const Clip last{"c.mkv", 1.5, 1000, "176x144", "15"};
    const struct {
        const char* what;
        Clip middle;
    } cases[] = {
        {"no sound", {"b-mute.avi", 3.0, 0, "640x360", "30"}},
        {"no picture", {"b-sound.m4a", 3.0, 700, nullptr}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Clip> clips{first, c.middle, last};
        QStringList files;
        for (const Clip& clip : clips)
            files << make(clip);
        const QString joined = join(files, home.file(QStringLiteral("out%1").arg(++n)), "joined");
        ASSERT_TRUE(QFileInfo::exists(joined)) << prompt->asked.join('\n').toStdString();
        expectInOrder(joined, clips);
    }
}

// A file listed twice (an intro, a clip and the intro again, whole or only its first second) is
// bridged twice, each time into a bridge of its own: the joined file plays all three.
TEST_F(JoinMedia, TheSameFileTwiceIsJoinedTwice) {
    const Clip a{"a.mp4", 2.0, 440}, b{"b.avi", 3.0, 1000, "640x360", "30"};
    const QString fileA = make(a), fileB = make(b);
    const QMap<QString, QString> firstSecond{
        {"COL_RANGE_ALL", "0"}, {"COL_RANGE_START_TIME", "0"}, {"COL_RANGE_LENGTH_TIME", "1"}};
    const struct {
        const char* what;
        QMap<QString, QString> again;
        Clip played;
    } cases[] = {
        {"whole", {}, a},
        {"first second", firstSecond, {"a.mp4", 1.0, 440}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList asked;
        const QString joined =
            join({fileA, fileB, fileA}, home.file(QStringLiteral("out%1").arg(++n)), "joined",
                 [&asked](const QString& path) {
                     asked << path;
                     return false;
                 },
                 {{}, {}, c.again});
        ASSERT_TRUE(QFileInfo::exists(joined)) << prompt->asked.join('\n').toStdString();
        EXPECT_TRUE(asked.isEmpty()) << "no bridge stands in the way of another: "
                                     << asked.join(' ').toStdString();
        expectInOrder(joined, {a, b, c.played});
    }
}
