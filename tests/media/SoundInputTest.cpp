// The one sound input of the recorder and the camera, against a sound server of the test's own
// whose microphone hears a steady 440 Hz sine (and whose speakers' monitor is no input).
#include "core/capture/WaveFile.h"
#include "media/capture/SoundCapture.h"
#include "media/capture/SoundDevices.h"
#include "support/SoundServer.h"
#include "support/WavChecks.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace rb;
using rb::test::SoundServerEnvironment;

// Registered during static initialization so the test's own sound server is set up before any test
// runs; gtest takes ownership of the environment object.
static auto* const g_sound = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

namespace {

class SoundInput : public ::testing::Test {
protected:
    // Every test of this fixture needs the server, so when it could not be started they are
    // skipped with its reason instead of failing.
    void SetUp() override {
        if (!SoundServerEnvironment::server())
            GTEST_SKIP() << "no sound server: " << SoundServerEnvironment::reason().toStdString();
    }
};

} // namespace

// Needs no server: with -1 the list's default device is picked, with an index that entry, and past
// the end of the list, or on an empty list, nothing is picked and the call returns false.
TEST(SoundInputNumbers, PickFollowsTheListAndItsDefault) {
    std::vector<media::SoundDevice> list(3);
    list[0].id = "a";
    list[1].id = "b";
    list[1].isDefault = true;
    list[2].id = "c";
    // A one-entry copy whose only device is not marked default, so -1 falls back to the first
    // entry, "a".
    std::vector<media::SoundDevice> noDefault(list.begin(), list.begin() + 1);
    noDefault[0].isDefault = false;
    struct Case {
        const std::vector<media::SoundDevice>* devices;
        int number;
        const char* picked; // nullptr: none
    } cases[] = {
        {&list, -1, "b"},    {&list, 0, "a"},       {&list, 2, "c"},
        {&list, 3, nullptr}, {&noDefault, -1, "a"}, {&noDefault, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        media::SoundDevice d;
        // The return value alone tells whether a device was picked; d is checked only when one was
        // expected.
        EXPECT_EQ(media::PickSoundInput(*c.devices, c.number, &d), c.picked != nullptr);
        if (c.picked) {
            EXPECT_EQ(d.id, c.picked);
        }
    }
    media::SoundDevice d;
    EXPECT_FALSE(media::PickSoundInput({}, -1, &d));
}

// The speakers' monitor must not show up, so exactly one input is listed: the mono default
// microphone of the Pulse backend.
TEST_F(SoundInput, ListsTheServersInputsWithoutMonitors) {
    const std::vector<media::SoundDevice> devices = media::ListSoundInputs();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, "Microphone");
    EXPECT_EQ(devices[0].id, "microphone");
    EXPECT_EQ(devices[0].backend, media::SoundBackend::Pulse);
    EXPECT_TRUE(devices[0].isDefault);
    EXPECT_EQ(devices[0].channels, 1);
}

// The device's mono 44100 Hz sine, as the recorder asks for it.
TEST_F(SoundInput, GivesTheSoundInTheFormatAsked) {
    struct Case {
        int bits, rate, channels;
    } cases[] = {{8, 22050, 1}, {16, 44100, 2}, {16, 8000, 1}};
    QTemporaryDir dir;
    const media::SoundDevice mic = media::ListSoundInputs().at(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.rate << " Hz " << c.channels);
        media::SoundCapture input;
        std::string error;
        // The format is passed as rate, channels, bits, an order unlike the case's own fields.
        ASSERT_TRUE(input.Start(mic, {c.rate, c.channels, c.bits}, &error)) << error;
        std::vector<char> bytes;
        // Lets about 0.8 s of sound collect, enough to pass the 0.3 s check below.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        ASSERT_TRUE(input.Take(bytes, &error)) << error;
        input.Stop();
        const WaveFormat format = MakeWaveFormat(c.bits, c.rate, c.channels);
        // Take must return whole sample frames; a partial frame would shift every later sample in
        // the written file.
        ASSERT_EQ(bytes.size() % format.blockAlign, 0u);
        // Enough to tell the tone's frequency by, which a wrong rate, sample format or channel
        // count would move.
        ASSERT_GT(double(bytes.size()) / format.avgBytesPerSec, 0.3);
        const QString path =
            dir.filePath(QStringLiteral("%1-%2-%3.wav").arg(c.bits).arg(c.rate).arg(c.channels));
        WaveWriter w;
        ASSERT_TRUE(w.open(path, format));
        ASSERT_TRUE(w.append(bytes.data(), qint64(bytes.size())));
        ASSERT_TRUE(w.close());
        // The bytes are written as a WAV file in the asked format and measured there, so a
        // mismatch between the delivered and the declared format shows up as a wrong frequency.
        EXPECT_NEAR(test::MainFrequency(path), test::SoundServer::kFrequency, test::kFrequencyTolerance);
    }
}

TEST_F(SoundInput, ADeviceThatGoesAwayFailsTheInputAtOnce) {
    const media::SoundDevice mic = media::ListSoundInputs().at(0);
    media::SoundCapture input;
    std::string error;
    ASSERT_TRUE(input.Start(mic, {44100, 2, 16}, &error)) << error;
    // Before the unplug, the running input must report no failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(input.Failed(&error));
    ASSERT_TRUE(SoundServerEnvironment::server()->unplugMicrophone());
    QElapsedTimer t;
    t.start();
    // Polls every 10 ms and gives up after 5 s, so an input that never fails ends the loop and
    // trips the check below.
    while (!input.Failed(&error) && t.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The failure must appear within 400 ms of the unplug and carry an error text, and the device
    // list must be empty by then.
    EXPECT_LT(t.elapsed(), 400);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(media::ListSoundInputs().empty());
    // Plugging the microphone back restores the single input for the tests that follow.
    EXPECT_TRUE(SoundServerEnvironment::server()->plugMicrophone());
    EXPECT_EQ(media::ListSoundInputs().size(), 1u);
}
