// The conversion control as its callers drive it: presets, probing, and the three events on
// the owner's thread with exactly one ConvertDone per Start.
#include "core/convert/cVideo.h"
#include "media/convert/ConvertErrors.h"
#include "support/HungMount.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::test;

namespace {

// Everything a control reported, in order, with the thread each event came on.
struct Recorder {
    // Each lambda is connected without a receiver context, so Qt calls it directly on whatever
    // thread emits the signal; that is what lets add() see a signal emitted off the owner's
    // thread. The connections belong to the control and go away with it, so this Recorder must
    // live at least as long as the control it watches.
    explicit Recorder(cVideo& v) : video(v) {
        QObject::connect(&v, &cVideo::ConvertProgress, [this](int p, int, double) { add("progress", p); });
        QObject::connect(&v, &cVideo::ConvertError, [this](int code, const QString& text) {
            add("error", code);
            texts << text;
        });
        QObject::connect(&v, &cVideo::ConvertDone, [this] {
            add("done", 0);
            // DestinationFile is read at the moment ConvertDone is emitted; the tests expect the
            // output path after a run that produced a file and an empty string after one that did
            // not.
            destinationAtDone << video.DestinationFile();
            // Running the hook inside the ConvertDone handler lets a test start the next item from
            // within the event, the way a batch moves on.
            if (onDone) onDone();
        });
    }
    void add(const char* kind, int value) {
        events.push_back({kind, value});
        // The tests create every control on the application's main thread, so that thread is the
        // owner's thread; a single event from any other thread sets the flag for good.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) offThread = true;
    }
    // Event kinds are compared as std::string, and each match adds one through the bool-to-int
    // conversion.
    int count(const std::string& kind) const {
        int n = 0;
        for (const auto& e : events)
            n += e.first == kind;
        return n;
    }
    // Runs the event loop until `dones` ConvertDone events have come.
    void waitForDones(int dones) {
        // There is no timeout: if fewer dones come than asked for, the test blocks here.
        while (count("done") < dones)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(); // anything wrongly posted after the last done shows up
    }

    // The control is held by reference, so the Recorder must not outlive it while reading
    // DestinationFile.
    cVideo& video;
    // Pairs of kind and value in arrival order: a progress percentage, an error code, or 0 for
    // done.
    std::vector<std::pair<std::string, int>> events;
    QStringList texts;
    QStringList destinationAtDone;
    bool offThread = false;
    std::function<void()> onDone;
};

class cVideoTest : public ::testing::Test {
protected:
    // One temporary folder serves the whole suite; later tests expect this clip to probe as 2
    // seconds of 320x240 H.264 at 25 fps with mono 44100 Hz AAC.
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(MakeClip(s_dir->filePath("clip.mp4"), 2, true, true, {"-pix_fmt", "yuv420p"}));
        // 5000 bytes of 'x' form no media file, so probing it has to fail.
        QFile junk(path("junk.avi"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(5000, 'x'));
    }
    // Deleting the QTemporaryDir removes the folder and everything the tests wrote into it.
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    // Only valid between SetUpTestSuite and TearDownTestSuite, while s_dir is set.
    static QString path(const QString& name) { return s_dir->filePath(name); }
    static QString clip() { return path("clip.mp4"); }

    // The settings the batch converter passes for one item.
    static void prepareItem(cVideo& v, const QString& source, const QString& destination) {
        v.SetDestinationFile(destination);
        // OpenSource comes after the destination and before the source is set; the ASSERT returns
        // only from this helper, and the test that called it goes on.
        ASSERT_EQ(v.OpenSource(source), 0);
        v.SetSourceFile(source);
        v.SetTagFlag(true);
        v.Prepare();
    }

    static QTemporaryDir* s_dir;
};
QTemporaryDir* cVideoTest::s_dir = nullptr;

TEST_F(cVideoTest, PresetsFillTheirNumbers) {
    cVideo v;
    // The comments name the preset each number selects; -1 marks a value the preset leaves unset,
    // such as the bitrate under a quality preset.
    v.SetVideoRatePreset(12); // Avg/Max 700/1400 kbps (VCD Compliant)
    EXPECT_EQ(v.VideoBitrate(), 700);
    EXPECT_EQ(v.VideoMaxRate(), 1400);
    EXPECT_EQ(v.VideoBufferSize(), 1400);
    EXPECT_EQ(v.VideoMinRate(), -1);
    EXPECT_EQ(v.QMin(), -1);
    v.SetVideoRatePreset(17); // Insane Quality
    EXPECT_EQ(v.VideoBitrate(), -1);
    EXPECT_EQ(v.QMin(), 2);
    EXPECT_EQ(v.QMax(), 3);
    v.SetAudioRatePreset(4); // 128 kbps
    EXPECT_EQ(v.AudioBitrate(), 128);
    v.SetAudioRatePreset(1);
    EXPECT_EQ(v.AudioBitrate(), -1);
    v.SetAudioSamplePreset(6); // 44.1 KHz (CD)
    EXPECT_EQ(v.AudioSampleRate(), 44100);
}

// Start, length and size limit are set first so that the test can show OpenSource resetting all
// three to 0.
TEST_F(cVideoTest, OpenSourceProbesAndResetsTheRange) {
    cVideo v;
    v.SetStartSeconds(5);
    v.SetLengthSeconds(7);
    v.SetSizeLimitMB(700);
    ASSERT_EQ(v.OpenSource(clip()), 0);
    EXPECT_EQ(v.StartSeconds(), 0);
    EXPECT_EQ(v.LengthSeconds(), 0);
    EXPECT_EQ(v.SizeLimitMB(), 0);
    EXPECT_EQ(v.DurationSeconds(), "2");
    EXPECT_EQ(v.DurationText(), "0:00:02");
    EXPECT_EQ(v.InfoVideoCodec(), "H.264");
    EXPECT_EQ(v.InfoVideoResolution(), "320x240");
    EXPECT_EQ(v.InfoVideoFps(), "25 fps");
    EXPECT_TRUE(v.InfoVideoBitrate().endsWith(" kbps"));
    EXPECT_EQ(v.InfoAudioCodec(), "AAC");
    EXPECT_EQ(v.InfoAudioSample(), "44100 Hz");
    EXPECT_TRUE(v.InfoAudioBitrate().endsWith(" kbps"));
    EXPECT_EQ(v.InfoAudioChannels(), 1);

    // A file that cannot be read leaves no stale values behind.
    EXPECT_NE(v.OpenSource(path("junk.avi")), 0);
    // A failed open clears the info a successful open filled, with codec empty and duration "0".
    EXPECT_EQ(v.InfoVideoCodec(), "");
    EXPECT_EQ(v.DurationSeconds(), "0");
}

// The comment beside SetVideoCodec says the resolution change raises one error event as a warning,
// yet the conversion still finishes, produces its file and ends on a single done.
TEST_F(cVideoTest, EventsComeInOrderOnTheOwnersThread) {
    cVideo v;
    Recorder r(v);
    v.SetOutputFormat(9);
    v.SetVideoCodec(8); // H.263 in 3GP: 320x240 becomes 352x288, a warning before the end
    prepareItem(v, clip(), path("ordered.3gp"));
    v.Start();
    r.waitForDones(1);
    EXPECT_FALSE(r.offThread);
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.back().first, "done");
    EXPECT_EQ(r.count("done"), 1);
    EXPECT_EQ(r.count("error"), 1);
    EXPECT_TRUE(r.texts.value(0).contains("352x288"));
    // Starting from -1 accepts any first progress value; every later one may not fall, and the
    // last must be 100.
    int last = -1;
    for (const auto& [kind, value] : r.events)
        if (kind == "progress") {
            EXPECT_GE(value, last);
            last = value;
        }
    EXPECT_EQ(last, 100);
    EXPECT_EQ(r.destinationAtDone, QStringList{path("ordered.3gp")});
    EXPECT_TRUE(QFile::exists(path("ordered.3gp")));
}

// None of these cases call OpenSource or Prepare; Start is driven with only a format, codec,
// destination and source, and each case must still end in exactly one done.
TEST_F(cVideoTest, ExactlyOneDoneAfterEveryStart) {
    const struct {
        const char* name;
        int videoCodec;
        bool useClip;
        bool abort;
        int errorCode; // 0: no error event
    } cases[] = {
        {"failing source", 1, false, false, media::kSourceUnreadable},
        {"no encoder", 14, true, false, media::kCodecUnavailable},
        {"aborted", 1, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cVideo v;
        Recorder r(v);
        v.SetOutputFormat(1);
        v.SetVideoCodec(c.videoCodec);
        const QString dest = path(QString(c.name) + ".avi");
        v.SetDestinationFile(dest);
        v.SetSourceFile(c.useClip ? clip() : path("missing.avi"));
        v.Start();
        if (c.abort) v.Abort();
        r.waitForDones(1);
        EXPECT_EQ(r.count("done"), 1);
        EXPECT_EQ(r.events.back().first, "done");
        // When an error is expected, it is the event just before done, with the expected code.
        if (c.errorCode) {
            ASSERT_EQ(r.count("error"), 1);
            EXPECT_EQ(r.events[r.events.size() - 2], std::make_pair(std::string("error"), c.errorCode));
        } else {
            EXPECT_EQ(r.count("error"), 0);
        }
        // Even a run that produced nothing gets its done, carrying an empty destination.
        EXPECT_EQ(r.destinationAtDone, QStringList{QString()}); // nothing produced
        EXPECT_FALSE(QFile::exists(dest));
    }
    // After all three cases, no ".part" file is left behind, hidden ones included.
    EXPECT_TRUE(QDir(s_dir->path()).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty());
}

// The second Start is refused while the first runs: it reports kBusy as the very first event, gets
// its own done, and the first conversion still produces its file.
TEST_F(cVideoTest, StartWhileConvertingGetsItsOwnDone) {
    cVideo v;
    Recorder r(v);
    v.SetOutputFormat(7);
    v.SetVideoResolution(16);
    prepareItem(v, clip(), path("busy.mp4"));
    v.Start();
    v.Start(); // refused: the running one goes on
    r.waitForDones(2);
    EXPECT_EQ(r.count("done"), 2);
    ASSERT_GE(r.count("error"), 1);
    EXPECT_EQ(r.events.front(), std::make_pair(std::string("error"), int(media::kBusy)));
    EXPECT_TRUE(QFile::exists(path("busy.mp4")));
}

// The second source is missing; OpenSource's result is ignored, so that item ends with an empty
// destination and no file, and the chain carries on to the third.
TEST_F(cVideoTest, TheNextItemStartsFromInsideConvertDone) {
    cVideo v;
    Recorder r(v);
    v.SetOutputFormat(12); // MP3
    const QStringList sources{clip(), path("missing.mp4"), clip()};
    int item = 0;
    auto startItem = [&] {
        const QString dest = path(QString("item%1.mp3").arg(item + 1));
        v.SetDestinationFile(dest);
        v.OpenSource(sources[item]);
        v.SetSourceFile(sources[item]);
        v.Start();
    };
    r.onDone = [&] {
        // item is incremented before the check, so the third done starts nothing more.
        if (++item < sources.size()) startItem();
    };
    startItem();
    r.waitForDones(3);
    EXPECT_EQ(r.count("done"), 3);
    EXPECT_EQ(r.destinationAtDone, (QStringList{path("item1.mp3"), QString(), path("item3.mp3")}));
    EXPECT_TRUE(QFile::exists(path("item1.mp3")));
    EXPECT_FALSE(QFile::exists(path("item2.mp3")));
    EXPECT_TRUE(QFile::exists(path("item3.mp3")));
}

// The Recorder is on the heap so it outlives the control, whose destruction must drop any event
// still pending.
TEST_F(cVideoTest, TerminateStopsAndDropsPendingEvents) {
    Recorder* r = nullptr;
    {
        cVideo v;
        r = new Recorder(v);
        v.SetOutputFormat(7);
        v.SetVideoResolution(16);
        prepareItem(v, clip(), path("terminated.mp4"));
        v.Start();
        v.Terminate();
        QCoreApplication::processEvents();
        EXPECT_EQ(r->count("done"), 0);
        EXPECT_FALSE(v.IsConverting());
    }
    // Deleted only after the control is gone, since the control's connections call into it until
    // then.
    delete r;
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(path("terminated.mp4")));
    EXPECT_TRUE(QDir(s_dir->path()).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty());
}

// What SourceOpened gave, in order, and whether any came off the owner's thread.
struct Openings {
    explicit Openings(cVideo& v) {
        QObject::connect(&v, &cVideo::SourceOpened, [this](int code) {
            codes << code;
            if (QThread::currentThread() != QCoreApplication::instance()->thread()) offThread = true;
        });
    }
    void waitFor(int n) {
        while (codes.size() < n)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
    QList<int> codes;
    bool offThread = false;
};

// Which of the two calls gets kBusy is not fixed, so the codes are counted rather than read by
// position.
TEST_F(cVideoTest, OpenSourceAsyncGivesWhatOpenSourceWould) {
    const struct {
        const char* name;
        QString file;
        int code;
        QString codec;
        QString seconds;
    } cases[] = {
        {"a clip", clip(), 0, "H.264", "2"},
        {"junk", path("junk.avi"), media::kSourceUnreadable, "", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cVideo v;
        Openings o(v);
        v.SetStartSeconds(5);
        v.SetLengthSeconds(7);
        v.SetSizeLimitMB(700);
        v.OpenSourceAsync(c.file);
        EXPECT_EQ(v.StartSeconds(), 0); // reset at once, as OpenSource does
        EXPECT_EQ(v.LengthSeconds(), 0);
        EXPECT_EQ(v.SizeLimitMB(), 0);
        EXPECT_TRUE(v.IsOpening());
        v.OpenSourceAsync(c.file); // refused while the first is pending, with its own answer
        o.waitFor(2);
        EXPECT_EQ(o.codes.size(), 2);
        EXPECT_EQ(o.codes.count(media::kBusy), 1);
        EXPECT_TRUE(o.codes.contains(c.code));
        EXPECT_FALSE(o.offThread);
        EXPECT_FALSE(v.IsOpening());
        EXPECT_EQ(v.InfoVideoCodec(), c.codec);
        EXPECT_EQ(v.DurationSeconds(), c.seconds);
    }
}

// The test is skipped where a hung mount cannot be set up; after the grace, Abort answers
// kSourceUnreadable without waiting for the stuck probe.
TEST_F(cVideoTest, OpeningAFileOnAHungDriveAnswersAbortAndGoesWithTheControl) {
    test::HungMount drive(path("hung"));
    if (!drive.ok()) GTEST_SKIP() << drive.why().toStdString();
    QList<int> codes;
    {
        cVideo v;
        Openings o(v);
        v.OpenSourceAsync(drive.file("stuck.avi"));
        drive.waitForCallers(1); // the probe waits in the kernel, where no abort reaches it
        v.Abort();
        o.waitFor(1); // given without the probe once the grace is over
        EXPECT_EQ(o.codes, QList<int>{media::kSourceUnreadable});
        EXPECT_FALSE(v.IsOpening());
        EXPECT_EQ(v.InfoVideoCodec(), "");
        // The control goes on working; a second opening, stuck behind the first, goes with it.
        EXPECT_EQ(v.OpenSource(clip()), 0);
        v.OpenSourceAsync(drive.file("stuck-too.avi"));
        // The codes are copied here because the Openings object goes out of scope with the
        // control.
        codes = o.codes;
    }
    // Both probes come back from the kernel into a control that is gone: nothing of them is
    // delivered, and a new control works as ever.
    drive.release();
    // Lets anything the returning probes posted be handled; the new control below shows that
    // probing still works afterwards.
    QCoreApplication::processEvents();
    EXPECT_EQ(codes.size(), 1);
    cVideo v;
    EXPECT_EQ(v.OpenSource(clip()), 0);
}

} // namespace
