// The recorder on a machine with no sound device: an empty device list, and recording and
// playing that report why in the log.
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/UserSettings.h"
#include "gui/capture/g_frmMicRecorder.h"
#include "support/SoundServer.h"
#include "support/TestEnv.h"
#include "support/WavChecks.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::gui;

namespace {
// Runs once before any test in this program. exportNoServer is given a temporary folder that lives
// as long as this object, which gtest owns after registration.
class NoSoundServer : public ::testing::Environment {
public:
    // Runs before every test in the program, so the recorder below starts with no sound server to
    // find.
    void SetUp() override { test::SoundServer::exportNoServer(m_dir.path()); }

private:
    QTemporaryDir m_dir;
};
// The registration happens at static initialisation, before the tests run. The pointer is only
// kept so that the call is made.
auto* const g_none = ::testing::AddGlobalTestEnvironment(new NoSoundServer);
} // namespace

TEST(RecorderWithoutDevices, ReportsInTheLogAndNeverCrashes) {
    test::TempHome home;
    auto prompt = std::make_shared<ScriptedPrompt>();
    SetPromptService(prompt);
    InitIdentity();
    PrepareDataFolders();
    EnsureSettingsRoot();
    g_Options = LoadOptions();
    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav");
    // A one-second tone in a real WAV file, so the Play error below comes from the missing output
    // device and not from the file.
    ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "pcm_s16le"}, wav));
    auto* w = new g_frmMicRecorder;
    w->show();
    // Without a server the device list is empty.
    EXPECT_EQ(w->cboDevices->count(), 0);
    // The window itself says so, and what to do, not only its log.
    EXPECT_TRUE(w->lblNoDevice->isVisible());
    EXPECT_TRUE(w->lblNoDevice->text().startsWith("No sound input device was found. Connect a microphone"))
        << w->lblNoDevice->text().toStdString();
    w->txtAudioFile->setText(dir.filePath("rec.wav"));
    w->findChild<QAbstractButton*>("cmdRecord")->click();
    EXPECT_TRUE(w->LogText().endsWith(": Error RecordStart .No sound input device was found.\r\n"))
        << w->LogText().toStdString();
    // A failed start leaves no file at the destination.
    EXPECT_FALSE(QFile::exists(dir.filePath("rec.wav")));
    w->txtAudioFile->setText(wav);
    w->findChild<QAbstractButton*>("cmdPlay")->click();
    // Play fails on the missing output device even though the file exists and is valid.
    EXPECT_TRUE(w->LogText().endsWith(": Error Play Start:No sound output device was found.\r\n"))
        << w->LogText().toStdString();
    w->findChild<QAbstractButton*>("cmdStop")->click();
    // Stop after a failed play still logs success.
    EXPECT_TRUE(w->LogText().endsWith(": PlayStop Success.\r\n"));
    w->close();
    // `w` has no parent, so the test deletes it itself after closing.
    delete w;
    SetPromptService(nullptr);
}
