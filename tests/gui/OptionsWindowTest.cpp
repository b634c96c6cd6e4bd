/*
 * Drives the options, notes and about windows against a temporary home and settings store. Each
 * test builds a window, changes controls found by object name or through the window's chooser
 * methods, presses OK or Cancel, and reads back the stored section values and g_Options. pressOK
 * waits on saveFinished because the save ends while the window's event loop keeps running. The
 * locked-store test relies on that to tick a timer during a save. The title-strip tests check that
 * ReadableTitleColour replaces text too close to the strip colour with black or white.
 */
#include "core/StoreLock.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/UserSettings.h"
#include "gui/app/frmAbout2.h"
#include "gui/app/frmNotes.h"
#include "gui/app/frmOptions.h"
#include "gui/lists/g_frmDirProperties.h"
#include "gui/widgets/ColorSwatch.h"
#include "gui/widgets/TitleStrip.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::gui;

namespace {
// A handle on one named settings section, through the test helper.
RegistryRoutines section(const char* s) {
    return test::SettingsSection(s);
}
// The number of values under SettingsRoot()\section in the local-machine hive. It shows that OK
// wrote a whole section and that a failed save wrote nothing.
int valueCount(const char* s) {
    return static_cast<int>(
        section(s).EnumRegistryValues(HKEY_LOCAL_MACHINE_, SettingsRoot() + "\\" + s).size());
}
// Presses OK and lets the window's event loop run until its save has ended.
bool pressOK(frmOptions& w) {
    bool stored = false;
    QEventLoop loop;
    // Connected before clicking, so a save that ends during cmdOK_Click still sets stored.
    QObject::connect(&w, &frmOptions::saveFinished, &loop, [&](bool s) {
        stored = s;
        loop.quit();
    });
    w.cmdOK_Click();
    // The loop runs only while a save is pending; if the save already ended, its quit has fired
    // and exec would never return.
    if (w.isSaving()) loop.exec();
    return stored;
}
// A file that cannot be opened reads as an empty array.
QByteArray readAll(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Every window loads from freshly prepared data folders and a settings root that exists but holds
// no values yet.
class OptionsWindow : public ::testing::Test {
protected:
    test::TempHome home;
    void SetUp() override {
        PrepareDataFolders();
        EnsureSettingsRoot();
    }
};

// On an empty store, the sound box shows only the file name, with the full data path as its
// tooltip. The page loop ends on General; View is then opened to check the player box, using
// isVisibleTo because the window is never shown.
TEST_F(OptionsWindow, LoadsFallbacksIntoTheControls) {
    frmOptions w;
    EXPECT_EQ(w.currentPage(), "General");
    EXPECT_EQ(w.findChild<QLabel*>("lblTitle")->text(), "General");
    EXPECT_TRUE(w.findChild<QRadioButton*>("ptnBasedonFFMpeg")->isChecked());
    EXPECT_EQ(w.findChild<QComboBox*>("txtToPath")->currentText(), DataDir() + "Main/");
    EXPECT_EQ(w.findChild<QLineEdit*>("txtPlayAtEnd")->text(), "notify.wav");
    EXPECT_EQ(w.findChild<QLineEdit*>("txtPlayAtEnd")->toolTip(), DataDir() + "sound/notify.wav");
    EXPECT_EQ(
        w.findChild<QLabel*>("lblTagsExplanation")->text(),
        "Explanation:\r\n\r\n[file_name] - The source file name.\r\n[source_extension] - The source file "
        "extension.\r\n"
        "[convert_extension] - The destination file extension.\r\n[123] - The item to convert number.\r\n");
    for (const char* page : {"Events", "View", "IDv Tags", "General"}) {
        w.OpenPage(page);
        EXPECT_EQ(w.currentPage(), page);
    }
    w.OpenPage("View");
    EXPECT_TRUE(w.findChild<QCheckBox*>("chkDisplayPlayer")->isVisibleTo(&w));
}

// Each window sits in its own block, so it is destroyed before the store is read. The first OK
// writes every value of all three sections (12, 6 and 3) even though only the colour changed.
// Cancel leaves the stored text colour at "0" although the pick was already signalled. Changing
// txtToPath makes OK emit itemsMainDirChanged once.
TEST_F(OptionsWindow, OkRewritesEverythingCancelWritesNothing) {
    {
        frmOptions w;
        w.chooseAppColor(0x00FF00);
        QSignalSpy rebuilt(&w, &frmOptions::itemsMainDirChanged);
        EXPECT_TRUE(pressOK(w));
        EXPECT_EQ(rebuilt.count(), 0); // the items list folder did not change
    }
    EXPECT_EQ(valueCount("General"), 12);
    EXPECT_EQ(valueCount("Events"), 6);
    EXPECT_EQ(valueCount("IDv Tags"), 3);
    EXPECT_EQ(section("General").GetRegistryValue("picColor").toString(), QString::number(0x00FF00));
    EXPECT_EQ(g_Options.View.lAppColor, 0x00FF00);

    {
        frmOptions w;
        QSignalSpy picked(&w, &frmOptions::textColorPicked);
        w.chooseTextColor(0x0000FF);
        EXPECT_EQ(picked.count(), 1); // the main window shows it at once
        w.cmdCancel_Click();
    }
    EXPECT_EQ(section("General").GetRegistryValue("picTextColor").toString(), "0");

    {
        frmOptions w;
        QSignalSpy rebuilt(&w, &frmOptions::itemsMainDirChanged);
        w.findChild<QComboBox*>("txtToPath")->setEditText(home.file("other/"));
        EXPECT_TRUE(pressOK(w));
        EXPECT_EQ(rebuilt.count(), 1);
    }
    EXPECT_EQ(g_Options.General.sItemsMainDir, home.file("other/"));

    // Items converted at once: Auto at first, a count once chosen, shown again next time.
    {
        frmOptions w;
        auto* atOnce = w.findChild<QComboBox*>("cboItemsAtOnce");
        ASSERT_NE(atOnce, nullptr);
        EXPECT_EQ(atOnce->currentText(), "Auto");
        // Picks the "2" entry by its text, so the stored value is "2" rather than an index.
        atOnce->setCurrentIndex(atOnce->findText("2"));
        EXPECT_TRUE(pressOK(w));
    }
    EXPECT_EQ(section("General").GetRegistryValue("ItemsAtOnce").toString(), "2");
    EXPECT_EQ(g_Options.General.lItemsAtOnce, 2);
    {
        frmOptions w;
        EXPECT_EQ(w.findChild<QComboBox*>("cboItemsAtOnce")->currentText(), "2");
    }
}

// The stored "1" makes the three sound controls start enabled; each click of the box toggles all
// three. chooseSound shows only the file name, but OK stores the full path.
TEST_F(OptionsWindow, PlaySoundEnablesItsControls) {
    section("Events").SetRegistryValue("chkPlaySound", "1", REG_SZ);
    frmOptions w;
    auto* box = w.findChild<QLineEdit*>("txtPlayAtEnd");
    auto* add = w.findChild<QPushButton*>("cmdAddSound");
    auto* test = w.findChild<QPushButton*>("cmdTestSound");
    EXPECT_TRUE(box->isEnabled() && add->isEnabled() && test->isEnabled());
    w.findChild<QCheckBox*>("chkPlaySound")->click();
    EXPECT_FALSE(box->isEnabled() || add->isEnabled() || test->isEnabled());
    w.findChild<QCheckBox*>("chkPlaySound")->click();
    EXPECT_TRUE(box->isEnabled() && add->isEnabled() && test->isEnabled());
    w.chooseSound("/usr/share/sounds/bell.wav");
    EXPECT_EQ(box->text(), "bell.wav");
    EXPECT_TRUE(pressOK(w));
    EXPECT_EQ(section("Events").GetRegistryValue("txtPlayAtEnd").toString(), "/usr/share/sounds/bell.wav");
}

// The store is locked after the edits. OK must then fail with one message, keeping the window
// visible, its edits in place and OK enabled, with nothing written. More than one timer tick
// proves the UI thread kept running during the save. The reject on the first tick shows that
// closing does not cut the save short.
TEST_F(OptionsWindow, LockedStoreKeepsTheWindowWorkingAndTheChoices) {
    auto prompt = std::make_shared<ScriptedPrompt>();
    SetPromptService(prompt);
    frmOptions w;
    w.show();
    auto* author = w.findChild<QLineEdit*>("txtIDvAuthor");
    author->setText("Ann");
    w.chooseAppColor(0x00FF00);

    test::StoreLock lock(RegistryRoutines::StorePath());
    // Asserted so the test cannot pass with the store free.
    ASSERT_TRUE(lock.held());
    // The timer can only see the save in progress if the UI thread is not waiting on the lock.
    int ticksWhileSaving = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!w.isSaving()) return;
        if (ticksWhileSaving++ == 0) w.reject(); // closing waits for the save
    });
    timer.start();
    EXPECT_FALSE(pressOK(w));
    timer.stop();
    EXPECT_GT(ticksWhileSaving, 1);
    EXPECT_EQ(prompt->asked, QStringList{"The settings could not be saved: the settings store is busy."});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(author->text(), "Ann");
    EXPECT_EQ(w.findChild<ColorSwatch*>("picColor")->value(), 0x00FF00);
    EXPECT_TRUE(w.findChild<QPushButton*>("cmdOK")->isEnabled());
    EXPECT_EQ(valueCount("General") + valueCount("Events") + valueCount("IDv Tags"), 0);

    // Once the other process lets go, OK stores what the window kept.
    lock.release();
    // The second save succeeds and hides the window, and the message count stays at 1.
    EXPECT_TRUE(pressOK(w));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(section("IDv Tags").GetRegistryValue("txtIDvAuthor").toString(), "Ann");
    EXPECT_EQ(section("General").GetRegistryValue("picColor").toString(), QString::number(0x00FF00));
    EXPECT_EQ(prompt->asked.size(), 1);
    // Cleared so later tests do not share this scripted prompt.
    SetPromptService(nullptr);
}

// A missing notes file is created when the window opens, and closing an empty box writes "\r\n".
// CRLF lines load as plain newlines without the final one, and closing writes them back byte for
// byte.
TEST_F(OptionsWindow, NotesRoundTripExactly) {
    const QString file = frmNotes::NotesFile();
    QFile::remove(file);
    {
        frmNotes n;
        EXPECT_TRUE(QFile::exists(file)); // a missing file is created
        EXPECT_EQ(n.textBox()->toPlainText(), "");
        n.close();
    }
    EXPECT_EQ(readAll(file), "\r\n");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("a\r\nb\r\n");
    }
    auto* n = new frmNotes;
    EXPECT_EQ(n->textBox()->toPlainText(), "a\nb");
    n->close();
    EXPECT_EQ(readAll(file), "a\r\nb\r\n");
}

// The credits file holds a tag that the window expands and CRLF lines shown as newlines. The tab
// texts keep their padding spaces and are matched exactly. Once the file is gone, CreditsText
// returns empty.
TEST_F(OptionsWindow, AboutShowsIdentityAndCredits) {
    QFile f(DataDir() + "credits.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("Site: [PROG_COMPANY_URL]\r\nThanks.\r\n");
    f.close();
    frmAbout2 a;
    EXPECT_EQ(a.windowTitle(), "About");
    EXPECT_EQ(a.findChild<QLabel*>("lblTitle")->text(), "Reelbatch 1.0");
    EXPECT_EQ(a.findChild<QLabel*>("lblHomePage")->text(), "Reelbatch 1.0 - Home Page");
    EXPECT_EQ(a.findChild<QLabel*>("lblVersionInside")->text(), "Inside version: 1.0.4");
    EXPECT_EQ(a.findChild<QLabel*>("lblHomePage")->property("url").toString(),
              "https://reelbatch.example/reelbatch.html");
    EXPECT_EQ(a.findChild<QLabel*>("lblSupport")->property("url").toString(),
              "https://reelbatch.example/support");
    EXPECT_EQ(a.findChild<QPlainTextEdit*>("txtCredit")->toPlainText(),
              "Site: https://reelbatch.example\nThanks.");
    auto* tabs = a.findChild<QTabBar*>("cTabControl1");
    EXPECT_EQ(tabs->tabText(0), "About   ");
    EXPECT_EQ(tabs->tabText(1), "Credits        ");
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(a.findChild<QWidget*>("picAbout")->isHidden());
    EXPECT_FALSE(a.findChild<QWidget*>("picCredits")->isHidden());
    QFile::remove(DataDir() + "credits.txt");
    EXPECT_EQ(frmAbout2::CreditsText(), "");
}

// Each row is text, strip and the colour expected on screen. Equal or close pairs turn black or
// white, e.g. black on black shows white and yellow on white shows black. Pairs that already read,
// such as red on black, are kept.
TEST(TitleStripColour, TextTooCloseToTheStripTurnsBlackOrWhite) {
    const struct {
        QColor text, strip, shown;
    } cases[] = {
        {Qt::black, Qt::black, Qt::white}, // the fresh setup
        {Qt::white, Qt::white, Qt::black},
        {QColor(0x20, 0x20, 0x20), Qt::black, Qt::white}, // close, not equal
        {Qt::yellow, Qt::white, Qt::black},
        {QColor(0xff, 0xf4, 0xff), QColor(0xee, 0xee, 0xff), Qt::black}, // two pale ones
        {Qt::white, QColor(0, 0, 0x80), Qt::white},                      // reads: kept
        {QColor(0, 0, 0x80), Qt::yellow, QColor(0, 0, 0x80)},
        {Qt::red, Qt::black, Qt::red},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadableTitleColour(c.text, c.strip), c.shown)
            << c.text.name().toStdString() << " on " << c.strip.name().toStdString();
}

TEST_F(OptionsWindow, EveryTitleStripReadsWithTheFallbackColours) {
    // Read from the empty store, so both colours are 0 and the fallback is black text on a black
    // strip.
    g_Options = ReadStoredOptions(); // both colours 0: black on black
    ASSERT_EQ(g_Options.View.lAppColor, 0);
    ASSERT_EQ(g_Options.View.lTextColor, 0);
    frmOptions options;
    g_frmDirProperties properties;
    frmAbout2 about;
    // Each window with a title strip must show its label in a colour unlike the strip, one that
    // ReadableTitleColour leaves unchanged.
    for (QWidget* w : std::initializer_list<QWidget*>{&options, &properties, &about}) {
        auto* strip = w->findChild<TitleStrip*>("picTitle");
        ASSERT_TRUE(strip) << w->objectName().toStdString();
        auto* label = w->findChild<QLabel*>("lblTitle");
        const QColor text = label->palette().color(QPalette::WindowText);
        EXPECT_NE(text, strip->colour()) << w->objectName().toStdString();
        EXPECT_EQ(ReadableTitleColour(text, strip->colour()), text) << w->objectName().toStdString();
    }
    // A text colour picked in the options window is kept readable at once, as the strip is.
    options.chooseTextColor(0x000000);
    options.chooseAppColor(0xFFFFFF);
    EXPECT_EQ(options.findChild<QLabel*>("lblTitle")->palette().color(QPalette::WindowText),
              QColor(Qt::black));
    options.chooseTextColor(0xFFFFFF);
    EXPECT_EQ(options.findChild<QLabel*>("lblTitle")->palette().color(QPalette::WindowText),
              QColor(Qt::black));
    // Restores default options so later tests do not see these colours.
    g_Options = AppOptions{};
}
