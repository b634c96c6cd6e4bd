#include "core/files/DialogResult.h"
#include "core/files/FileHelpers.h"
#include "core/lists/AddingRules.h"
#include "core/settings/AppPaths.h"
#include "core/settings/StartupRules.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace rb;

namespace {
QByteArray readAll(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeRaw(const QString& p, const QByteArray& b) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}
// Files of this process may grow to `bytes` and no further while it lives, the way a full
// disk stops a write part-way. Writing past the limit fails with EFBIG instead of ending the
// process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = m_old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
} // namespace

TEST(Files, MakeFolderCreatesEveryLevelOnce) {
    test::TempHome home;
    const QString target = home.file("a/b c/ä/");
    EXPECT_EQ(MakeFolder(target), 0);
    EXPECT_TRUE(QDir(target).exists());
    EXPECT_EQ(MakeFolder(target), 0);
    EXPECT_EQ(MakeFolder("/"), 0);
    // A file in the way is a failure code, not a crash.
    writeRaw(home.file("plain"), "x");
    EXPECT_NE(MakeFolder(home.file("plain/sub")), 0);
}

TEST(Files, ReadTextFileJoinsLinesWithCrLf) {
    test::TempHome home;
    const QString p = home.file("t.txt");
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"a\r\nb\r\n", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"a\nb\n", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"\r\n", "\r\n"},
        {"", ""},
        {"x", "x"}, // one character: shorter than three, nothing is cut
        {"Grüße\r\n", "Grüße"},
    };
    for (const auto& c : cases) {
        writeRaw(p, c.bytes);
        EXPECT_EQ(ReadTextFile(p), c.text) << c.bytes.toStdString();
    }
    EXPECT_EQ(ReadTextFile(home.file("missing")), "");
    EXPECT_EQ(ReadTextFile(home.path()), ""); // a folder is not a file
}

TEST(Files, WritesAreAtomicAndEndWithCrLf) {
    test::TempHome home;
    const QString p = home.file("notes");
    EXPECT_TRUE(WriteTextFile("a\r\nb", p));
    EXPECT_EQ(readAll(p), QByteArray("a\r\nb\r\n"));
    // A write that cannot complete leaves the old file whole and no temporary beside it.
    QDir(home.path()).mkdir("locked");
    const QString locked = home.file("locked/list.flst");
    EXPECT_TRUE(WriteTextFile("old", locked));
    QFile::setPermissions(home.file("locked"), QFile::ReadOwner | QFile::ExeOwner);
    QString err;
    const bool ok = WriteTextFile("new", locked, &err);
    QFile::setPermissions(home.file("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!ok) { // root may write anyway; then there is nothing to show
        EXPECT_FALSE(err.isEmpty());
        EXPECT_EQ(readAll(locked), QByteArray("old\r\n"));
        EXPECT_EQ(QDir(home.file("locked")).entryList(QDir::Files).size(), 1);
    }
    EXPECT_FALSE(WriteTextFile("x", home.file("no/such/folder/f")));
}

TEST(Files, AWriteThatDoesNotReachTheDiskFailsAndKeepsTheOldFile) {
    test::TempHome home;
    // Below and above the 16 KB a buffered writer holds back until it is closed.
    for (const qsizetype size :
         {qsizetype(100), qsizetype(15 * 1024), qsizetype(17 * 1024), qsizetype(700 * 1024)}) {
        const QString p = home.file(QStringLiteral("f%1").arg(size));
        const QByteArray old(size / 2, 'o');
        writeRaw(p, old);
        const QByteArray next(size, 'n');
        QString err;
        bool ok, text;
        {
            FileSizeLimit limit(rlim_t(size) - 10);
            ok = WriteFileAtomic(p, next, &err);
            text = WriteTextFile(QString::fromLatin1(next), p);
        }
        EXPECT_FALSE(ok) << size;
        EXPECT_FALSE(text) << size;
        EXPECT_EQ(err, "File too large") << size;
        EXPECT_TRUE(readAll(p) == old) << size;
        // Nothing is left beside it.
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << size;
        QFile::remove(p);
        // The same write with room goes through whole.
        EXPECT_TRUE(WriteFileAtomic(p, next, &err)) << size;
        EXPECT_TRUE(readAll(p) == next) << size;
        QFile::remove(p);
    }
}

TEST(Files, AtomicWritesKeepModeAndLinks) {
    test::TempHome home;
    const QString p = home.file("list.flst");
    writeRaw(p, "old");
    QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(WriteFileAtomic(p, "new"));
    const auto seen = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    EXPECT_EQ(QFile::permissions(p) & seen, QFile::ReadOwner | QFile::WriteOwner);
    // Through a link, the file it names is replaced and the link stays.
    const QString link = home.file("link.flst");
    ASSERT_TRUE(QFile::link(p, link));
    ASSERT_TRUE(WriteFileAtomic(link, "via link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(p), "via link");
    // A folder in the way is refused with its reason.
    QString err;
    EXPECT_FALSE(WriteFileAtomic(home.path(), "x", &err));
    EXPECT_EQ(err, "Is a directory");
}

TEST(Files, RawHandlesUse64BitPositions) {
    test::TempHome home;
    const QString p = home.file("big.bin");
    FileHandleRecord w = OpenFileHandle(p, FileAccess::Write, FileCreation::CreateAlways);
    ASSERT_GE(w.handle, 0);
    const qint64 far = 5LL * 1024 * 1024 * 1024; // past 4 GiB, sparse
    EXPECT_EQ(SeekFileHandle(w, far, SeekMethod::Begin), far);
    EXPECT_EQ(WriteFileHandle(w, "xyz", 3), 3);
    EXPECT_EQ(FileHandleSize(w), far + 3);
    CloseFileHandle(w);
    EXPECT_EQ(w.handle, -1);
    EXPECT_TRUE(w.path.isEmpty());
    EXPECT_EQ(WriteFileHandle(w, "x", 1), 0);

    FileHandleRecord r = OpenFileHandle(p, FileAccess::Read, FileCreation::OpenExisting);
    char buf[3];
    EXPECT_EQ(SeekFileHandle(r, -3, SeekMethod::End), far);
    EXPECT_EQ(ReadFileHandle(r, buf, 3), 3);
    EXPECT_EQ(QByteArray(buf, 3), "xyz");
    CloseFileHandle(r);
    EXPECT_EQ(OpenFileHandle(home.file("missing"), FileAccess::Read, FileCreation::OpenExisting).handle, -1);
}

TEST(Dialogs, OpenResultRecord) {
    QString last;
    DialogResult one = MakeOpenDialogResult({"/home/u/clip one.avi"}, &last);
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(one.names, QStringList{"clip one.avi"});
    EXPECT_EQ(one.folder, "/home/u");
    EXPECT_EQ(last, "/home/u/clip one.avi");
    EXPECT_FALSE(one.cancelled);

    DialogResult root = MakeOpenDialogResult({"/clip.avi"});
    EXPECT_EQ(root.folder, ""); // the caller adds the "/"

    QStringList many;
    for (int i = 1; i <= 1001; ++i)
        many << QStringLiteral("/v/f%1.avi").arg(i);
    DialogResult lots = MakeOpenDialogResult(many, &last);
    EXPECT_EQ(lots.count, 1001);
    EXPECT_EQ(lots.folder, "/v");
    EXPECT_EQ(lots.names[999], "f1000.avi");
    EXPECT_EQ(lots.names[1000], "");
    EXPECT_EQ(last, "/v");

    last = "unchanged";
    DialogResult none = MakeOpenDialogResult({}, &last);
    EXPECT_TRUE(none.cancelled);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(last, "unchanged");

    DialogResult save = MakeSaveDialogResult("/home/u/out.avs");
    EXPECT_EQ(save.names, QStringList{"/home/u/out.avs"});
    EXPECT_EQ(save.folder, "/home/u/");
}

TEST(Dialogs, SupportedFormatsFilter) {
    const QString f = SupportedFormatsFilter();
    const QStringList items = f.split(QChar(0));
    ASSERT_EQ(items.size(), 22); // ten pairs, then the closing pair of NULs
    const QString sounds = "*.wav;*.mp3;*.ogg;*.oga;*.wma;*.m4a;*.aac;*.ac3;*.flac;*.mp2;*.mka";
    const QString all =
        "*.avi;*.avs;*.flv;*.hdmov;*.mpg;*.m2v;*.mpeg;*.mpv;*.mp4;*.m4v;*.*.qt;*.mov;*.wmv;*.asf;"
        "*.mkv;*.webm;*.3gp;*.3g2;*.3gp2;*.ogm;*.vob;*.ts;*.m2ts;*.swf;*.dv;" +
        sounds + ";";
    EXPECT_EQ(items[0], "All supported audio files (" + all + ")");
    EXPECT_EQ(items[1], all);
    EXPECT_EQ(items[2], "Audio files (" + sounds + ")");
    EXPECT_EQ(items[3], sounds);
    // The video pairs follow in their order.
    EXPECT_EQ(items[4], "AVI files (*.avi)");
    EXPECT_EQ(items[17], "*.*.qt;*.mov");
    EXPECT_EQ(items[19], "*.wmv;*.asf");
    EXPECT_TRUE(f.endsWith(QString(2, QChar(0))));
    const QStringList qt = ToQtNameFilters(SupportedFormatPairs());
    EXPECT_EQ(qt[1], "Audio files (*.wav *.mp3 *.ogg *.oga *.wma *.m4a *.aac *.ac3 *.flac *.mp2 *.mka)");
    EXPECT_EQ(qt[2], "AVI files (*.avi)");
    EXPECT_EQ(qt[8], "QuickTime files (*.qt *.mov)");

    // The adding test finds sound files and the other containers the engine reads and writes,
    // in any letter case; a name ending in a lone "." or a leading part ("mp") still passes.
    for (const char* ext :
         {"wav", "MP3", "ogg",  "oga", "wma", "m4a", "aac",  "ac3", "flac", "mp2", "mka", "mkv", "webm",
          "3gp", "3g2", "3gp2", "ogm", "vob", "ts",  "m2ts", "swf", "dv",   "avi", "mov", "mp",  ""})
        EXPECT_TRUE(CheckFormatSupported(QString("/m/clip.") + ext)) << ext;
    for (const char* ext : {"txt", "jpg", "pdf", "exe"})
        EXPECT_FALSE(CheckFormatSupported(QString("/m/clip.") + ext)) << ext;
}

TEST(Startup, CommandLineAndExitQuestion) {
    EXPECT_TRUE(StartsHidden(CommandLineText({"reelbatch", "-st"})));
    for (const QStringList& args :
         {QStringList{"reelbatch"}, QStringList{"reelbatch", "-st "}, QStringList{"reelbatch", "/st"},
          QStringList{"reelbatch", "-st", "x"}, QStringList{"reelbatch", "-ST"}})
        EXPECT_FALSE(StartsHidden(CommandLineText(args))) << args.join(' ').toStdString();
    EXPECT_EQ(ExitQuestion(), "Are you sure you want to exit 'Reelbatch 1.0' ?");
}

TEST(DataFolder, SeededOnceWithoutOverwriting) {
    test::TempHome home;
    QTemporaryDir shipped;
    QDir(shipped.path()).mkpath("Scens");
    writeRaw(shipped.path() + "/Scens/A General.xml", "general");
    writeRaw(shipped.path() + "/Scens/Other.xml", "other");
    writeRaw(shipped.path() + "/credits.txt", "credits");
    SetShippedDataDir(shipped.path());
    ASSERT_TRUE(PrepareDataFolders());
    EXPECT_EQ(readAll(DataDir() + "credits.txt"), "credits");
    EXPECT_TRUE(QDir(ConfigDir()).exists());
    writeRaw(DataDir() + "credits.txt", "mine");
    QFile::remove(DataDir() + "Scens/Other.xml");
    QFile::remove(DataDir() + "Scens/A General.xml");
    ASSERT_TRUE(PrepareDataFolders());
    EXPECT_EQ(readAll(DataDir() + "credits.txt"), "mine");            // the user's change stays
    EXPECT_FALSE(QFile::exists(DataDir() + "Scens/Other.xml"));       // a removed file stays removed
    EXPECT_EQ(readAll(DataDir() + "Scens/A General.xml"), "general"); // but the default comes back
}

TEST(DataFolder, SeedingOnAFullDiskLeavesNoPartialFile) {
    test::TempHome home;
    QTemporaryDir shipped;
    QDir(shipped.path()).mkpath("Scens");
    const QByteArray general(3000, 'g'), help(20000, 'h');
    writeRaw(shipped.path() + "/Scens/A General.xml", general);
    writeRaw(shipped.path() + "/help.html", help);
    SetShippedDataDir(shipped.path());
    {
        FileSizeLimit limit(1000);
        PrepareDataFolders();
    }
    // Nothing half-copied, and nothing taken as seeded: the next start copies it all.
    EXPECT_FALSE(QFile::exists(DataDir() + "Scens/A General.xml"));
    EXPECT_FALSE(QFile::exists(DataDir() + "help.html"));
    ASSERT_TRUE(PrepareDataFolders());
    EXPECT_TRUE(readAll(DataDir() + "Scens/A General.xml") == general);
    EXPECT_TRUE(readAll(DataDir() + "help.html") == help);
    // A default left empty by an older start comes back too.
    writeRaw(DataDir() + "Scens/A General.xml", "");
    ASSERT_TRUE(PrepareDataFolders());
    EXPECT_TRUE(readAll(DataDir() + "Scens/A General.xml") == general);
}
