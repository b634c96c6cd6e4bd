/*
 * Tests the settings store behind RegistryRoutines, which the store's own SQL and the helper's
 * sqlite3 calls show to be an SQLite file. The tests cover how each value type reads back,
 * fallbacks for missing keys and values, how keys and values are created, deleted and listed, the
 * settings root, two processes writing at once, and what happens when the store file is damaged,
 * read-only, missing its table, replaced by a folder or locked by another process. Each test gets
 * its own test::TempHome, and SetUp creates SOFTWARE\Test\General for the fixture's handle before
 * the test body runs. Store problems are collected and handed out by TakeStoreProblem, which the
 * tests expect to give a message once and then an empty string.
 */
#include "StoreLock.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/UserSettings.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace rb;

namespace {
// Returns a handle by value for KeyRoot\Subkey, so a test can address several keys of the same
// store side by side.
RegistryRoutines at(const QString& root, const QString& sub) {
    RegistryRoutines r;
    r.KeyRoot = root;
    r.Subkey = sub;
    return r;
}
// Runs fn on a thread that file permissions bind, as they bind a user: for root that means
// without the capabilities that override them (capabilities are per thread on Linux).
void asPlainUser(const std::function<void()>& fn) {
    // Capabilities are per thread, so dropping them here leaves the test's main thread able to
    // restore the permissions afterwards.
    std::thread t([&] {
        if (geteuid() == 0) {
            // Version 3 with pid 0 addresses the calling thread; it takes two data structs because
            // its capability sets are 64 bits split into two 32-bit halves, and d[0] holds all
            // three dropped bits.
            __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct d[2]{};
            // An ASSERT failure inside the lambda fails the test and returns before fn runs.
            ASSERT_EQ(syscall(SYS_capget, &h, d), 0);
            d[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
            ASSERT_EQ(syscall(SYS_capset, &h, d), 0);
        }
        fn();
    });
    // The join keeps fn, which is captured by reference, alive until it has run, and makes its
    // expectations finish before the test goes on.
    t.join();
}
} // namespace

class Registry : public ::testing::Test {
protected:
    test::TempHome home;
    RegistryRoutines reg = at(QStringLiteral("SOFTWARE\\Test"), QStringLiteral("General"));
    // Every test starts with SOFTWARE\Test\General present; the key listing in
    // KeysAndValuesAreManaged relies on it being created first.
    void SetUp() override { ASSERT_FALSE(reg.CreateKey().isEmpty()); }
};

TEST_F(Registry, EachValueTypeRoundTrips) {
    // The explicit length keeps the leading zero byte, which would otherwise end the array at
    // once.
    const QByteArray bin("\x00\x01\xfe\xff", 4);
    // A multi-string is its strings joined by NUL characters, and it reads back whole, NULs
    // included.
    QString multi = QStringLiteral("one");
    multi += QChar(0);
    multi += QStringLiteral("two");
    EXPECT_TRUE(reg.SetRegistryValue("s", "abc", REG_SZ));
    EXPECT_TRUE(reg.SetRegistryValue("empty", "", REG_SZ));
    EXPECT_TRUE(reg.SetRegistryValue("bin", bin, REG_BINARY));
    EXPECT_TRUE(reg.SetRegistryValue("dw", -5, REG_DWORD));
    EXPECT_TRUE(reg.SetRegistryValue("multi", multi, REG_MULTI_SZ));
    EXPECT_TRUE(reg.SetRegistryValue("long", QString(5000, QLatin1Char('x')), REG_SZ));
    EXPECT_TRUE(reg.SetRegistryValue("uni", QStringLiteral("Größe ✓"), REG_SZ));

    EXPECT_EQ(reg.GetRegistryValue("s", "d").toString(), "abc");
    EXPECT_EQ(reg.GetRegistryValue("empty", "d").toString(), ""); // a stored empty string is not the fallback
    EXPECT_EQ(reg.GetRegistryValue("bin").toByteArray(), bin);
    // A DWORD comes back as a signed int, so -5 survives rather than turning into a large unsigned
    // number.
    EXPECT_EQ(reg.GetRegistryValue("dw").userType(), QMetaType::Int);
    EXPECT_EQ(reg.GetRegistryValue("dw").toInt(), -5);
    EXPECT_EQ(reg.GetRegistryValue("multi").toString(), multi);
    EXPECT_EQ(reg.GetRegistryValue("long").toString().size(), 5000);
    EXPECT_EQ(reg.GetRegistryValue("uni").toString(), QStringLiteral("Größe ✓"));

    // The value reads back expanded in all three forms, %VAR%, $VAR and ${VAR}, while a variable
    // that is not set stays as literal text: "%RB_TEST_EXPAND%/a" becomes "/opt/x/a".
    qputenv("RB_TEST_EXPAND", "/opt/x");
    EXPECT_TRUE(reg.SetRegistryValue(
        "ex", "%RB_TEST_EXPAND%/a:$RB_TEST_EXPAND:${RB_TEST_EXPAND}:$NOPE_NOT_SET", REG_EXPAND_SZ));
    EXPECT_EQ(reg.GetRegistryValue("ex").toString(), "/opt/x/a:/opt/x:/opt/x:$NOPE_NOT_SET");

    // A number stored as text stays text; callers convert it.
    reg.SetRegistryValue("five", "5", REG_SZ);
    EXPECT_EQ(reg.GetRegistryValue("five").toString(), "5");
}

TEST_F(Registry, FallbacksAndMissingKeys) {
    EXPECT_EQ(reg.GetRegistryValue("never", "dflt").toString(), "dflt");
    EXPECT_FALSE(reg.GetRegistryValue("never").isValid());
    // An unknown type writes nothing and reports success.
    EXPECT_TRUE(reg.SetRegistryValue("nine", "x", 9));
    EXPECT_EQ(reg.GetRegistryValue("nine", "d").toString(), "d");
    // A multi-string whose first string is empty reads as the fallback.
    QString lead;
    lead += QChar(0);
    lead += QStringLiteral("b");
    // Unlike the multi-string in EachValueTypeRoundTrips, this one starts with its NUL.
    reg.SetRegistryValue("m", lead, REG_MULTI_SZ);
    EXPECT_EQ(reg.GetRegistryValue("m", "d").toString(), "d");

    // Writing never creates a key: a missing section fails and stores nothing.
    const RegistryRoutines missing = at("SOFTWARE\\Test", "Nope");
    // Checked both before and after the failed write, to show the write did not create the key.
    EXPECT_FALSE(missing.KeyExists());
    EXPECT_FALSE(missing.SetRegistryValue("a", "b", REG_SZ));
    EXPECT_FALSE(missing.KeyExists());
    EXPECT_EQ(missing.GetRegistryValue("a", "d").toString(), "d");
}

TEST_F(Registry, KeysAndValuesAreManaged) {
    // An empty Subkey addresses KeyRoot itself; an empty name is the key's default value.
    const RegistryRoutines rootKey = at("SOFTWARE\\Test", "");
    EXPECT_TRUE(rootKey.KeyExists());
    EXPECT_TRUE(rootKey.SetRegistryValue("", "default", REG_SZ));
    EXPECT_EQ(rootKey.GetRegistryValue("").toString(), "default");
    // General has no default value of its own, so the default set on its parent does not show
    // through.
    EXPECT_EQ(reg.GetRegistryValue("", "none").toString(), "none");

    // CreateKey without a name creates KeyRoot\Subkey; DeleteKey is relative to KeyRoot.
    RegistryRoutines other = at("SOFTWARE\\Test", "Events");
    EXPECT_FALSE(other.KeyExists());
    other.CreateKey();
    EXPECT_TRUE(other.KeyExists());
    // The name is taken relative to KeyRoot, not to this handle's Subkey, so this makes
    // SOFTWARE\Test\X beside General.
    reg.CreateKey("X");
    EXPECT_TRUE(at("SOFTWARE\\Test", "X").KeyExists());
    // Although other addresses Events, X is found under the shared KeyRoot, and deleting it leaves
    // General in place.
    EXPECT_TRUE(other.DeleteKey("X"));
    EXPECT_FALSE(at("SOFTWARE\\Test", "X").KeyExists());
    EXPECT_TRUE(reg.KeyExists());

    const QStringList subkeys = reg.EnumRegistryKeys(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Test");
    // Keys come back in creation order, not sorted: General from SetUp comes before Events, and X
    // has already gone.
    EXPECT_EQ(subkeys, (QStringList{"General", "Events"}));
    EXPECT_TRUE(reg.EnumRegistryKeys(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Missing").isEmpty());

    reg.SetRegistryValue("a", "1", REG_SZ);
    reg.SetRegistryValue("b", QByteArray("\x0a\xff", 2), REG_BINARY);
    // Values are listed in the order they were written.
    const auto values = reg.EnumRegistryValues(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Test\\General");
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0].first, "a");
    // Binary data is listed as upper-case hex bytes separated by spaces: 0x0a, 0xff gives "0A FF".
    EXPECT_EQ(values[1].second.toString(), "0A FF");

    // Zero means the value was deleted; a second delete finds nothing and returns a nonzero code.
    EXPECT_EQ(reg.DeleteValue("a"), 0);
    EXPECT_NE(reg.DeleteValue("a"), 0);
    EXPECT_EQ(reg.GetRegistryValue("a", "gone").toString(), "gone");

    // Remote access is not carried out: a read gives the text "Error!" and a write gives false.
    EXPECT_EQ(reg.ReadRemoteRegistryValue("pc", HKEY_LOCAL_MACHINE_, "a").toString(), "Error!");
    EXPECT_FALSE(reg.WriteRemoteRegistryValue("pc", HKEY_LOCAL_MACHINE_, "a", "b", REG_SZ));

    QString withNul = QStringLiteral("ab");
    withNul += QChar(0);
    withNul += QStringLiteral("cd");
    // TrimNull cuts the string at its first NUL and changes its argument in place, as the next
    // check shows.
    EXPECT_EQ(RegistryRoutines::TrimNull(withNul), "ab");
    EXPECT_EQ(withNul, "ab");
}

TEST_F(Registry, SettingsRootAndPerUserSettings) {
    // Creates the application's key with the three sections checked below.
    EnsureSettingsRoot();
    for (const char* s : {"General", "Events", "IDv Tags"})
        EXPECT_TRUE(at("SOFTWARE\\Reelbatch Software\\Reelbatch", s).KeyExists()) << s;
    // GetSetting gives the default until SaveSetting stores a value.
    EXPECT_EQ(GetSetting("App", "path", "last_path", "/home/"), "/home/");
    EXPECT_TRUE(SaveSetting("App", "path", "last_path", "/srv/clips"));
    EXPECT_EQ(GetSetting("App", "path", "last_path", "/home/"), "/srv/clips");
}

TEST_F(Registry, TwoProcessesWriteAtOnce) {
    QProcess a, b;
    const QString helper = QStringLiteral(RB_REGISTRY_WRITER);
    // Each helper is handed the store path so that both processes write to this test's file.
    const QString store = RegistryRoutines::StorePath();
    a.start(helper, {store, "a", "200"});
    b.start(helper, {store, "b", "200"});
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    const RegistryRoutines w = at("SOFTWARE\\Writers", "Shared");
    // Samples every 37th value (0, 37, 74, 111, 148 and 185) from each writer.
    for (int i = 0; i < 200; i += 37) {
        EXPECT_EQ(w.GetRegistryValue(QStringLiteral("a%1").arg(i)).toString(), QString::number(i));
        EXPECT_EQ(w.GetRegistryValue(QStringLiteral("b%1").arg(i)).toString(), QString::number(i));
    }
    // 200 values from each writer; the count shows that no write was lost when the two collided.
    EXPECT_EQ(w.EnumRegistryValues(HKEY_LOCAL_MACHINE_, "SOFTWARE\\Writers\\Shared").size(), 400);
}

TEST_F(Registry, DamagedStoreIsMovedAsideAndReplaced) {
    reg.SetRegistryValue("a", "1", REG_SZ);
    const QString store = RegistryRoutines::StorePath();
    // The write-ahead log and shared-memory files go first, so that only the overwritten main file
    // is left.
    QFile::remove(store + "-wal");
    QFile::remove(store + "-shm");
    {
        QFile f(store);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 4096 bytes of 'Z' are not a valid SQLite file.
        f.write(QByteArray(4096, 'Z'));
    }
    // The damaged store gives fallbacks instead of failing, and its problem is recorded.
    EXPECT_EQ(reg.GetRegistryValue("a", "fallback").toString(), "fallback");
    EXPECT_FALSE(RegistryRoutines::TakeStoreProblem().isEmpty());
    EXPECT_TRUE(RegistryRoutines::TakeStoreProblem().isEmpty()); // reported once
    // The fresh store works.
    EXPECT_FALSE(reg.CreateKey().isEmpty());
    EXPECT_TRUE(reg.SetRegistryValue("a", "2", REG_SZ));
    EXPECT_EQ(reg.GetRegistryValue("a").toString(), "2");
}

TEST_F(Registry, StoreThatCannotBeWrittenIsToldOnce) {
    reg.SetRegistryValue("a", "kept", REG_SZ);
    const QString store = RegistryRoutines::StorePath();
    const QString dir = QFileInfo(store).path();
    (void)RegistryRoutines::TakeStoreProblem();
    const auto expectToldOnce = [](const QString& part) {
        const QString told = RegistryRoutines::TakeStoreProblem();
        EXPECT_TRUE(told.contains(part)) << told.toStdString();
        EXPECT_TRUE(RegistryRoutines::TakeStoreProblem().isEmpty());
    };

    // A read-only mount: what it holds is still read.
    QFile::setPermissions(store, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // With no write permission on the folder, no file can be created beside the store either.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
    // Run without root's overriding capabilities, so the permissions bind even when the tests run
    // as root.
    asPlainUser([&] {
        EXPECT_EQ(reg.GetRegistryValue("a").toString(), "kept");
        EXPECT_FALSE(reg.SetRegistryValue("a", "changed", REG_SZ));
        RegistryBatch b;
        b.SetValue(reg, "a", "changed", REG_SZ);
        EXPECT_EQ(b.Commit(), StoreResult::Failed);
        // Called while the store cannot be written, so that the problem is recorded now and read
        // after the permissions are restored.
        RegistryRoutines::CheckStoreWritable();
    });
    // Permissions are restored before anything else touches the store.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner);
    expectToldOnce(store + " cannot be written (it is read-only)");
    EXPECT_EQ(reg.GetRegistryValue("a").toString(), "kept");

    // Its table gone: it is made again, told, and takes writes again.
    ASSERT_EQ(test::StoreSql(store, "DROP TABLE reg_values"), 0);
    // Dropping the table from another process leaves this process unaware until the check runs and
    // rebuilds the table.
    RegistryRoutines::CheckStoreWritable();
    expectToldOnce("Part of the settings store " + store + " was missing and has been made again.");
    // The rebuilt table is empty, so the earlier value "kept" is gone.
    EXPECT_EQ(reg.GetRegistryValue("a", "gone").toString(), "gone");
    EXPECT_TRUE(reg.SetRegistryValue("a", "again", REG_SZ));

    // A folder in its place: reads fall back, writes fail, nothing is moved or removed.
    ASSERT_TRUE(QFile::remove(store));
    // A folder now sits at the store's path.
    ASSERT_TRUE(QDir().mkpath(store));
    EXPECT_EQ(reg.GetRegistryValue("a", "fallback").toString(), "fallback");
    EXPECT_FALSE(reg.SetRegistryValue("a", "x", REG_SZ));
    RegistryRoutines::CheckStoreWritable();
    expectToldOnce(store + " cannot be written (a folder is in its place)");
    // The folder is left in place, unlike the damaged file that was moved aside and replaced.
    EXPECT_TRUE(QFileInfo(store).isDir());

    // A store that another process is writing is not at fault.
    ASSERT_TRUE(QDir(store).removeRecursively());
    // With the folder gone, CreateKey makes a new store file.
    ASSERT_FALSE(reg.CreateKey().isEmpty());
    (void)RegistryRoutines::TakeStoreProblem();
    // Another process now holds the write lock, as a user's sqlite3 shell would.
    test::StoreLock lock(store);
    ASSERT_TRUE(lock.held());
    RegistryRoutines::CheckStoreWritable();
    // A busy store is not reported as a problem.
    EXPECT_TRUE(RegistryRoutines::TakeStoreProblem().isEmpty());
}
