/*
 * Tests start the program through RunStartup, with an optional "-st" argument and a list of files,
 * then check the window, the settings store, what is saved at exit and the splash. Each fixture
 * test gets a temporary home and a scripted prompt service, which SetUp installs and TearDown
 * removes. Closing the window asks the exit question, so every close is preceded by a pushed
 * answer. Tests that end with a confirmed exit set the global AppExiting back to false.
 */
#include "gui/app/Startup.h"
#include "core/files/FileHelpers.h"
#include "core/lists/ItemRecord.h"
#include "core/lists/ItemsList.h"
#include "core/settings/AppOptions.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/RegistryRoutines.h"
#include "gui/app/frmMain.h"
#include "gui/app/g_frmSplash.h"
#include "gui/lists/ListsPanel.h"
#include "gui/lists/cGrid.h"
#include "support/TestEnv.h"
#include "support/WavChecks.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::gui;

namespace {
// Reads one value of the "General" settings section as text, to check what the window wrote there.
QString general(const char* name) {
    return test::SettingsSection("General").GetRegistryValue(name).toString();
}
} // namespace

class StartupFixture : public ::testing::Test {
protected:
    test::TempHome home;
    // Answers are queued with push() before the action that asks, and `asked` keeps each
    // question's text in order.
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    void SetUp() override { SetPromptService(prompt); }
    void TearDown() override { SetPromptService(nullptr); }
};

TEST_F(StartupFixture, StartsShownOrHiddenAndCreatesTheSettingsRoot) {
    QPointer<frmMain> shown = RunStartup("");
    // ASSERT stops the test here if startup gave no window, so the calls below never use a null
    // pointer.
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowTitle(), "Reelbatch 1.0");
    RegistryRoutines r;
    r.KeyRoot = SettingsRoot();
    // Startup creates these three subkeys under the settings root.
    for (const char* s : {"General", "Events", "IDv Tags"}) {
        r.Subkey = s;
        EXPECT_TRUE(r.KeyExists()) << s;
    }
    // No splash is left behind.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<g_frmSplash*>(w) && w->isVisible());
    // Yes answers the exit question that close() raises.
    prompt->push(PromptAnswer::Yes);
    shown->close();

    // "-st" starts with the window created but not shown.
    QPointer<frmMain> hidden = RunStartup("-st");
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->isVisible());
    prompt->push(PromptAnswer::Yes);
    hidden->close();
    // Lets the events queued by closing run before the fixture is torn down.
    QApplication::processEvents();
}

TEST_F(StartupFixture, ExitQuestionAndWhatIsSaved) {
    QPointer<frmMain> w = RunStartup("");
    w->resize(900, 600);
    w->scenarioCombo()->addItem("My Scenario");
    w->scenarioCombo()->setCurrentText("My Scenario");

    // No keeps the window: close() returns false, AppExiting stays false and no scenario is
    // written.
    prompt->push(PromptAnswer::No);
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(AppExiting);
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0], "Are you sure you want to exit 'Reelbatch 1.0' ?");
    EXPECT_EQ(general("MainScen"), "");

    prompt->push(PromptAnswer::Yes);
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(AppExiting);
    EXPECT_EQ(general("MainScen"), "My Scenario");
    // Sizes are stored in twips, 15 per pixel, so 900 px is stored as 13500.
    EXPECT_EQ(general("l_Width"), QString::number(900 * 15));
    EXPECT_EQ(general("l_Height"), QString::number(600 * 15));
    AppExiting = false;
}

TEST_F(StartupFixture, MaximisedWindowKeepsTheSavedSize) {
    QPointer<frmMain> w = RunStartup("");
    // A size stored beforehand stays as it is, because the window is closed while maximised.
    SaveWidthHeight(12345, 6789);
    w->showMaximized();
    prompt->push(PromptAnswer::Yes);
    w->close();
    EXPECT_EQ(general("l_Width"), "12345");
    EXPECT_EQ(general("l_Height"), "6789");
    // The next start uses the saved size (twips to pixels).
    g_Options = ReadStoredOptions();
    QPointer<frmMain> again = RunStartup("");
    // Twips go back to pixels rounded to the nearest one: (12345 + 7) / 15 = 823.
    EXPECT_EQ(again->width(), (12345 + 7) / 15);
    prompt->push(PromptAnswer::Yes);
    again->close();
    AppExiting = false;
}

TEST_F(StartupFixture, StoreThatCannotBeWrittenIsToldOnceAtStart) {
    // A folder where the store file belongs makes the store unwritable, and startup tells of this
    // once.
    ASSERT_TRUE(QDir().mkpath(RegistryRoutines::StorePath())); // a folder where the store belongs
    QPointer<frmMain> w = RunStartup("");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0], "The settings store " + RegistryRoutines::StorePath() +
                                    " cannot be written (a folder is in its place). Changes to the settings "
                                    "will not be kept.");
    // Saving at exit fails without another word.
    prompt->push(PromptAnswer::Yes);
    EXPECT_TRUE(w->close());
    // Two questions in all, the startup notice and the exit question, so the failed save at exit
    // adds none.
    EXPECT_EQ(prompt->asked.size(), 2);
    AppExiting = false;
}

TEST_F(StartupFixture, FilesOnTheCommandLineAreAddedToTheCurrentList) {
    QTemporaryDir media;
    const QString one = media.filePath("one.mp4"), two = media.filePath("two.wav"),
                  three = media.filePath("three.mpg");
    ASSERT_TRUE(test::MakeClip(one, 1));
    ASSERT_TRUE(test::MakeClip(two, 1, false, true));
    ASSERT_TRUE(test::MakeClip(three, 1, true, false));
    // Collects each grid row's Source in row order.
    const auto sources = [](frmMain* w) {
        QStringList out;
        for (const ItemRecord& r : w->grid()->Rows())
            out << r.Source;
        return out;
    };

    QPointer<frmMain> w = RunStartup("", {one, two});
    ASSERT_TRUE(w);
    // The command-line files reach the grid after RunStartup returns, so the test waits for both
    // rows.
    ASSERT_TRUE(test::WaitFor([&] { return w->grid()->RowCount() == 2; }));
    EXPECT_EQ(sources(w), (QStringList{one, two}));
    const QString listFile = w->lists()->currentList()->path();
    EXPECT_TRUE(ReadTextFile(listFile).contains(two));
    // New files raise no question.
    EXPECT_TRUE(prompt->asked.isEmpty()) << prompt->asked.join(" | ").toStdString();
    prompt->push(PromptAnswer::Yes);
    w->close();

    // The next start adds to the same list; a file the list holds is asked about, as when added
    // any other way.
    prompt->push(PromptAnswer::No);
    QPointer<frmMain> again = RunStartup("", {three, one});
    // Waits both for the third row and for the duplicate question to be asked.
    ASSERT_TRUE(test::WaitFor([&] { return again->grid()->RowCount() == 3 && !prompt->asked.isEmpty(); }));
    EXPECT_EQ(sources(again), (QStringList{one, two, three}));
    EXPECT_EQ(again->lists()->currentList()->path(), listFile);
    prompt->push(PromptAnswer::Yes);
    again->close();
    AppExiting = false;
}

// SetSplashStatus changes the registered splash only while g_bDisplaySplash is true; the first
// call below leaves "Loading..." in place.
TEST(Splash, ShowsIdentityAndStatus) {
    g_frmSplash s;
    EXPECT_EQ(s.findChild<QLabel*>("lblAppTitle")->text(), "Reelbatch 1.0");
    EXPECT_EQ(s.findChild<QLabel*>("lblVersion")->text(), "Version 1.0.4");
    EXPECT_EQ(s.status(), "Loading...");
    EXPECT_EQ(s.size(), QSize(268, 83));
    SetSplashWindow(&s);
    g_bDisplaySplash = false;
    SetSplashStatus("Loading options...");
    EXPECT_EQ(s.status(), "Loading...");
    g_bDisplaySplash = true;
    SetSplashStatus("Loading options...");
    EXPECT_EQ(s.status(), "Loading options...");
    // Unregisters the splash and clears the flag so later tests see neither.
    SetSplashWindow(nullptr);
    g_bDisplaySplash = false;
}
