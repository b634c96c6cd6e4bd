/*
 * Tests for the program's settings: options kept as text values in named sections of a settings
 * store reached through RegistryRoutines, the destination path history file, the
 * destination-folder prompt, and the shipped end sound. Each test gets a fresh home from
 * test::TempHome. Most call EnsureSettingsRoot first, because without it the sections are missing
 * and writes do nothing. test::StoreSql and test::StoreLock act on the store file from outside the
 * code under test, to force refusals and a busy store. Tests that install a ScriptedPrompt through
 * SetPromptService reset it to null at their end, so later tests do not see it.
 */
#include "StoreLock.h"
#include "core/files/FileHelpers.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/EndSound.h"
#include "core/settings/Identity.h"
#include "core/settings/PathHistory.h"
#include "core/settings/Prompt.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/UserSettings.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace rb;

namespace {
// Gives a RegistryRoutines for one section of the test store.
RegistryRoutines section(const char* s) {
    return test::SettingsSection(s);
}
// Counts the values a section holds. This shows what a refused or blocked write left behind.
int valueCount(const char* s) {
    return static_cast<int>(
        section(s).EnumRegistryValues(HKEY_LOCAL_MACHINE_, SettingsRoot() + "\\" + s).size());
}
} // namespace

TEST(Options, EmptySectionsLoadEveryFallback) {
    test::TempHome home;
    EnsureSettingsRoot();
    // HOME is pointed at a folder that has Videos for LoadOptions only, and restored before any
    // assertion can end the test early.
    const QByteArray oldHome = qgetenv("HOME");
    QDir().mkpath(home.file("user/Videos"));
    qputenv("HOME", home.file("user").toLocal8Bit());
    const AppOptions o = LoadOptions();
    qputenv("HOME", oldHome);
    EXPECT_FALSE(o.General.bCloseAddWindow || o.General.bDisplaySplash || o.General.bOpenAddMenu);
    EXPECT_FALSE(o.View.bDisplayPlayer || o.View.bDisplayGridLine || o.View.bDisplayGridHotTrack ||
                 o.View.bDisplayTitle);
    EXPECT_EQ(o.View.lAppColor, 0);
    EXPECT_EQ(o.View.lTextColor, 0);
    EXPECT_EQ(o.General.lVideoPlayerMode, 0);
    EXPECT_EQ(o.General.lItemsAtOnce, 0); // Auto
    EXPECT_EQ(o.View.lMainWidth, 0);
    EXPECT_EQ(o.View.lMainHeight, 0);
    EXPECT_EQ(o.General.sItemsMainDir, DataDir() + "Main/");
    EXPECT_TRUE(QDir(DataDir() + "Main/").exists());
    // Converted files go to the user's Videos folder, not into the hidden data folder.
    EXPECT_EQ(ReadPathHistory().value(), QStringList{home.file("user/Videos/")});
    EXPECT_EQ(o.Events.sPlayAtEnd, DataDir() + "sound/notify.wav");
    EXPECT_TRUE(o.IDvTags.sTitle.isEmpty() && o.IDvTags.sAuthor.isEmpty() && o.IDvTags.sComment.isEmpty());
    EXPECT_EQ(ReadMainScen(), "A General");
}

TEST(Options, ValuesOfTheWrongKindFallBack) {
    test::TempHome home;
    EnsureSettingsRoot();
    const RegistryRoutines g = section("General");
    const struct {
        const char* mode;
        int expect;
    } modes[] = {{"1", 1}, {"2", 0}, {"", 0}, {"abc", 0}, {" 1", 0}};
    for (const auto& m : modes) {
        g.SetRegistryValue("VideoPlayerMode", m.mode, REG_SZ);
        EXPECT_EQ(ReadStoredOptions().General.lVideoPlayerMode, m.expect) << m.mode;
    }
    g.SetRegistryValue("picColor", "abc", REG_SZ);
    g.SetRegistryValue("l_Width", "99999999999", REG_SZ);
    g.SetRegistryValue("chkDisplayTitle", "yes", REG_SZ);
    g.SetRegistryValue("picTextColor", "255", REG_SZ);
    g.SetRegistryValue("ItemsAtOnce", "-3", REG_SZ);
    // The wrong-kind values above each fall back to 0 or false, while the well-formed "255" is
    // still read.
    const AppOptions o = ReadStoredOptions();
    EXPECT_EQ(o.General.lItemsAtOnce, 0);
    EXPECT_EQ(o.View.lAppColor, 0);
    EXPECT_EQ(o.View.lMainWidth, 0);
    EXPECT_FALSE(o.View.bDisplayTitle);
    EXPECT_EQ(o.View.lTextColor, 255);
}

TEST(Options, WritingStoresEverySettingAsText) {
    test::TempHome home;
    EnsureSettingsRoot();
    AppOptions o;
    o.View.lAppColor = 16774399;
    o.General.sItemsMainDir = "/srv/lists/";
    o.Events.bPlaySound = true;
    o.IDvTags.sAuthor = "Ann";
    o.General.lItemsAtOnce = 3;
    EXPECT_EQ(WriteStoredOptions(o), StoreResult::Written);
    // Exact counts: General holds 12 values, Events 6 and IDv Tags 3, as the transaction test also
    // expects.
    EXPECT_EQ(section("General").EnumRegistryValues(HKEY_LOCAL_MACHINE_, SettingsRoot() + "\\General").size(),
              12);
    EXPECT_EQ(section("General").GetRegistryValue("ItemsAtOnce").toString(), "3");
    EXPECT_EQ(section("Events").EnumRegistryValues(HKEY_LOCAL_MACHINE_, SettingsRoot() + "\\Events").size(),
              6);
    EXPECT_EQ(
        section("IDv Tags").EnumRegistryValues(HKEY_LOCAL_MACHINE_, SettingsRoot() + "\\IDv Tags").size(), 3);
    // Numbers and booleans are stored as decimal text, with true stored as "1".
    EXPECT_EQ(section("General").GetRegistryValue("picColor").toString(), "16774399");
    EXPECT_EQ(section("Events").GetRegistryValue("chkPlaySound").toString(), "1");
    const AppOptions back = ReadStoredOptions();
    EXPECT_EQ(back.General.sItemsMainDir, "/srv/lists/");
    EXPECT_EQ(back.IDvTags.sAuthor, "Ann");
    EXPECT_EQ(back.General.lItemsAtOnce, 3);

    // Without the sections nothing is written and nothing breaks.
    test::TempHome fresh;
    (void)WriteStoredOptions(o);
    SaveWidthHeight(100, 200);
    EXPECT_EQ(ReadStoredOptions().View.lMainWidth, 0);
}

TEST(Options, StoredInOneTransaction) {
    test::TempHome home;
    EnsureSettingsRoot();
    const QString store = RegistryRoutines::StorePath();
    AppOptions o;
    o.View.lAppColor = 255;
    o.IDvTags.sComment = "note";
    // Another process makes the store refuse the last value written: none of the values
    // before it may be seen either.
    ASSERT_EQ(test::StoreSql(store, "CREATE TRIGGER refuse BEFORE INSERT ON reg_values WHEN NEW.name = "
                                    "'txtIDvComment' BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    // The trigger aborts only the IDv comment insert. A zero total across all three sections shows
    // that every earlier value was rolled back with it.
    EXPECT_EQ(WriteStoredOptions(o), StoreResult::Failed);
    EXPECT_EQ(valueCount("General") + valueCount("Events") + valueCount("IDv Tags"), 0);

    ASSERT_EQ(test::StoreSql(store, "DROP TRIGGER refuse"), 0);
    // Once the trigger is dropped, the same options are written in full.
    EXPECT_EQ(WriteStoredOptions(o), StoreResult::Written);
    EXPECT_EQ(valueCount("General"), 12);
    EXPECT_EQ(valueCount("Events"), 6);
    EXPECT_EQ(valueCount("IDv Tags"), 3);
}

TEST(Options, LockedStoreIsBusyAndKeepsWhatItHeld) {
    test::TempHome home;
    EnsureSettingsRoot();
    ASSERT_EQ(SaveWindowAtExit(QSize(100, 200), "Old"), StoreResult::Written);
    AppOptions o;
    o.View.lAppColor = 255;
    {
        // While the lock is held, writes report Busy rather than Failed.
        test::StoreLock lock(RegistryRoutines::StorePath());
        ASSERT_TRUE(lock.held());
        EXPECT_EQ(WriteStoredOptions(o), StoreResult::Busy);
        EXPECT_EQ(SaveWindowAtExit(QSize(300, 400), "New"), StoreResult::Busy);
        // Reading goes on while another process writes.
        EXPECT_EQ(ReadMainScen(), "Old");
        EXPECT_EQ(ReadStoredOptions().View.lMainWidth, 100);
        EXPECT_EQ(valueCount("IDv Tags"), 0);
    }
    EXPECT_EQ(SettingsNotSavedMessage(StoreResult::Busy),
              "The settings could not be saved: the settings store is busy.");
    // After the lock is released, both writes succeed and the new values replace the old.
    EXPECT_EQ(WriteStoredOptions(o), StoreResult::Written);
    EXPECT_EQ(SaveWindowAtExit(QSize(300, 400), "New"), StoreResult::Written);
    const AppOptions back = ReadStoredOptions();
    EXPECT_EQ(back.View.lAppColor, 255);
    EXPECT_EQ(back.View.lMainWidth, 300);
    EXPECT_EQ(back.View.lMainHeight, 400);
    EXPECT_EQ(ReadMainScen(), "New");
}

TEST(PathHistory, NewestFirstAtMostSixteen) {
    test::TempHome home;
    EXPECT_TRUE(ReadPathHistory().value().isEmpty());
    EXPECT_TRUE(FileExists(PathHistoryFile())); // a missing file is created
    // 17 pushes against a cap of 16, so the first path, /v/1/, is dropped.
    for (int i = 1; i <= 17; ++i)
        ASSERT_TRUE(PutOnTopOfPathHistory(QStringLiteral("/v/%1/").arg(i)));
    QStringList h = ReadPathHistory().value();
    ASSERT_EQ(h.size(), 16);
    EXPECT_EQ(h.first(), "/v/17/");
    EXPECT_EQ(h.last(), "/v/2/"); // the oldest went
    // Pushing a path that is already listed moves it to the top without a second copy, so the size
    // stays 16.
    ASSERT_TRUE(PutOnTopOfPathHistory("/v/5/"));
    h = ReadPathHistory().value();
    EXPECT_EQ(h.size(), 16);
    EXPECT_EQ(h.first(), "/v/5/");
    EXPECT_EQ(h.count("/v/5/"), 1);
    QFile f(PathHistoryFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file keeps the newest entry first, one path per line ending in CRLF.
    EXPECT_TRUE(f.readAll().startsWith("/v/5/\r\n/v/17/\r\n"));
}

TEST(PathHistory, OpenDestinationFolderAsksBeforeCreating) {
    test::TempHome home;
    // Answers are queued with push and used in order. asked records every question put.
    auto prompt = std::make_shared<ScriptedPrompt>();
    SetPromptService(prompt);
    QString path = home.file("new/dest");
    prompt->push(PromptAnswer::No);
    // Even when the user declines, the path passed in is given its trailing slash.
    EXPECT_EQ(EnsureDestinationFolder(path), FolderCheck::Declined);
    EXPECT_EQ(path, home.file("new/dest/"));
    EXPECT_EQ(prompt->asked.value(0), "The folder " + path + " does not exist." + QString(44, ' ') +
                                          "\r\n\r\nWould you like to create it?");
    EXPECT_FALSE(QDir(path).exists());
    prompt->push(PromptAnswer::Yes);
    EXPECT_EQ(EnsureDestinationFolder(path), FolderCheck::Created);
    EXPECT_TRUE(QDir(path).exists());
    EXPECT_EQ(ReadPathHistory().value().value(0), path);
    // A folder that exists asks nothing, so the count of questions stays at 2.
    EXPECT_EQ(EnsureDestinationFolder(path), FolderCheck::Exists);
    EXPECT_EQ(prompt->asked.size(), 2);

    WriteTextFile("x", home.file("file"));
    QString blocked = home.file("file/sub");
    prompt->push(PromptAnswer::Yes);
    // A plain file in the way makes creation fail, after the user said Yes.
    EXPECT_EQ(EnsureDestinationFolder(blocked), FolderCheck::Failed);
    EXPECT_EQ(prompt->asked.last(), "The path: " + blocked + " cannot be created.");
    SetPromptService(nullptr);
}

TEST(PathHistory, AHistoryThatCannotBeReadIsNotWrittenOver) {
    test::TempHome home;
    auto prompt = std::make_shared<ScriptedPrompt>();
    SetPromptService(prompt);
    // Something that is not a file stands where the history belongs.
    ASSERT_TRUE(QDir().mkpath(PathHistoryFile()));
    const ReadResult<QStringList> read = ReadPathHistory();
    EXPECT_TRUE(read.unreadable());
    EXPECT_EQ(read.error(), "Is a directory");
    // The failed read makes the write refuse rather than replace the unreadable history, so the
    // folder is still there.
    const SaveResult put = PutOnTopOfPathHistory("/v/1/");
    EXPECT_FALSE(put);
    EXPECT_TRUE(QFileInfo(PathHistoryFile()).isDir());
    // Creating a folder still works, and says that the history was not saved.
    QString path = home.file("made");
    prompt->push(PromptAnswer::Yes);
    EXPECT_EQ(EnsureDestinationFolder(path), FolderCheck::Created);
    EXPECT_EQ(prompt->asked.last(),
              "The destination history could not be saved: it could not be read (Is a directory)");
    SetPromptService(nullptr);
}

TEST(EndSound, ShippedChimeIsAValidWave) {
    test::TempHome home;
    ASSERT_TRUE(PrepareDataFolders());
    const QString wav = DataDir() + "sound/notify.wav";
    // test::Probe returns the asked fields one per line: 16-bit little-endian PCM at 22050 Hz, one
    // channel.
    EXPECT_EQ(test::Probe(wav, "stream=codec_name,sample_rate,channels", "a:0"), "pcm_s16le\n22050\n1");
    // A length of 0.6 seconds, to within 0.01.
    EXPECT_NEAR(test::Probe(wav, "format=duration").toDouble(), 0.6, 0.01);
}
