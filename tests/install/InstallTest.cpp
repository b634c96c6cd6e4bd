/*
 * Installs the build folder into a temporary prefix once per suite with cmake --install, then
 * checks the installed tree. It runs the installed programs, and it checks the installed files
 * with desktop-file-validate, appstreamcli, man and bash. The prefix and the install result are
 * shared statics. If the install fails, SetUp fails every test and prints the install log. Each
 * test also gets a fresh home and an environment built for it by FreshUser.
 */
#include "InstallTree.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rb::test;

namespace {
// An unreadable file gives an empty string, so the checks that follow fail instead of crashing.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
// Empty lines are dropped, so a trailing newline adds no item.
QStringList lines(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

// One installation into a temporary prefix, made with the build folder's own install rules.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Allocated on the heap so it lives across all tests of the suite; TearDownTestSuite
        // deletes it, which removes the folder.
        s_prefix = new QTemporaryDir;
        const Ran r =
            RunWith(QStringLiteral(RB_CMAKE), {"--install", RB_BUILD_DIR, "--prefix", s_prefix->path()},
                    QProcessEnvironment::systemEnvironment(), 600000);
        // The install may take up to 600000 ms; only a zero exit counts as success.
        s_ok = r.code == 0;
        s_log = r.out + r.err;
    }
    static void TearDownTestSuite() {
        delete s_prefix;
        s_prefix = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_ok) << s_log.toStdString(); }
    static QString at(const QString& rel) { return s_prefix->path() + QLatin1Char('/') + rel; }

    QTemporaryDir home;
    QProcessEnvironment env = FreshUser(home.path());

    static inline QTemporaryDir* s_prefix = nullptr;
    static inline bool s_ok = false;
    static inline QString s_log;
};

TEST_F(Installed, ProgramsStartAndSeedTheDataFolderFromThePrefix) {
    // The prefix's shared data differs from the source tree's, so the seed tells where it came from.
    const QString scens = at("share/reelbatch/Scens/");
    // Adding one scenario and removing another in the prefix proves that the fresh home's
    // scenarios were copied from the prefix. The change stays in the shared prefix for later
    // tests.
    ASSERT_TRUE(QFile::copy(scens + "A General.xml", scens + "Installed Only.xml"));
    ASSERT_TRUE(QFile::remove(scens + "Video WMV - Windows Media Video.xml"));

    const QString cli = at("bin/reelbatch-cli");
    Ran r = RunWith(cli, {"--version"}, env);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Reelbatch 1.0 (1.0.4)\n");
    r = RunWith(cli, {"scenarios"}, env);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList names = lines(r.out);
    EXPECT_EQ(names.value(0), "A General");
    EXPECT_TRUE(names.contains("Installed Only")) << r.out.toStdString();
    EXPECT_TRUE(names.contains("Joining Bridge"));
    EXPECT_FALSE(names.contains("Video WMV - Windows Media Video")) << r.out.toStdString();

    // The fresh home got the shipped files in the standard places.
    const QString data = home.filePath(".local/share/Reelbatch/");
    for (const char* rel : {"Scens/Installed Only.xml", "help/index.html", "help/Audio CD Burner.html",
                            "credits.txt", "sound/notify.wav"})
        EXPECT_TRUE(QFile::exists(data + rel)) << rel;
    EXPECT_TRUE(QDir(home.filePath(".config/Reelbatch Software/Reelbatch")).exists());

    // The desktop program answers without a screen.
    const QString gui = at("bin/reelbatch");
    r = RunWith(gui, {"--version"}, env);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Reelbatch 1.0 (1.0.4)\n");
    r = RunWith(gui, {"--help"}, env);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.out.startsWith("Usage: reelbatch [-st] [FILE...]")) << r.out.toStdString();
}

TEST_F(Installed, DesktopEntryMetainfoAndIconsAreInPlaceAndValid) {
    const QString desktop = at("share/applications/reelbatch.desktop");
    Ran r = RunWith("desktop-file-validate", {desktop}, env);
    EXPECT_EQ(r.code, 0);
    // A valid desktop entry must also produce no warnings at all.
    EXPECT_EQ(r.out + r.err, "");
    const QString entry = readAll(desktop);
    for (const char* line : {"Exec=reelbatch %F", "Icon=reelbatch", "GenericName=Media Converter",
                             "Categories=AudioVideo;Video;AudioVideoEditing;"})
        EXPECT_TRUE(entry.contains(QStringLiteral("\n") + QString::fromLatin1(line) + QStringLiteral("\n")))
            << line;
    for (const char* type : {"video/mp4;", "video/x-msvideo;", "audio/mpeg;", "audio/x-wav;"})
        EXPECT_TRUE(entry.contains(type)) << type;

    r = RunWith("appstreamcli",
                {"validate", "--no-net", at("share/metainfo/example.reelbatch.Reelbatch.metainfo.xml")}, env);
    EXPECT_EQ(r.code, 0) << (r.out + r.err).toStdString();

    EXPECT_TRUE(readAll(at("share/icons/hicolor/scalable/apps/reelbatch.svg")).contains("<svg"));
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString png = at(QStringLiteral("share/icons/hicolor/%1x%1/apps/reelbatch.png").arg(size));
        // Each themed icon must have the pixel size its folder names.
        EXPECT_EQ(PngSize(png), QSize(size, size)) << png.toStdString();
    }
}

TEST_F(Installed, ManualPagesRenderAndTheCompletionCompletesNames) {
    QProcessEnvironment manEnv = env;
    // A fixed width of 80 columns keeps man's rendering the same whatever terminal runs the test.
    manEnv.insert("MANWIDTH", "80");
    manEnv.insert("MAN_DISABLE_SECCOMP", "1");
    for (const char* page : {"reelbatch-cli", "reelbatch"}) {
        const QString file = at(QStringLiteral("share/man/man1/%1.1.gz").arg(page));
        const Ran r = RunWith("man", {"--warnings", "-l", file}, manEnv);
        EXPECT_EQ(r.code, 0) << page;
        EXPECT_EQ(r.err, "") << page;
        EXPECT_TRUE(r.out.contains("SYNOPSIS")) << page;
    }
    // "man reelbatch-cli" finds the page in the prefix's manual folder.
    Ran r = RunWith("man", {"-M", at("share/man"), "-w", "reelbatch-cli"}, manEnv);
    EXPECT_EQ(r.out.trimmed(), at("share/man/man1/reelbatch-cli.1.gz"));

    // Lists to complete, in the lists folder of the fresh home.
    ASSERT_EQ(RunWith(at("bin/reelbatch-cli"), {"scenarios"}, env).code, 0);
    const QString lists = home.filePath(".local/share/Reelbatch/Main/");
    ASSERT_TRUE(QDir().mkpath(lists));
    // Empty list files are enough; the completion offers their names without the ".flst" ending.
    for (const char* name : {"Holiday Trip.flst", "Work.flst"}) {
        QFile f(lists + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // As a shell calls it at a Tab: the words typed so far, the last one being completed.
    const QString script = QStringLiteral(R"(
source "$1"
at() { COMP_WORDS=("$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )); COMPREPLY=(); _reelbatch_cli
       printf '%s\n' "${COMPREPLY[@]}"; echo ---; }
at reelbatch-cli con
at reelbatch-cli convert --scenario 'Video\ MP'
at reelbatch-cli join --bridge Join
at reelbatch-cli convert --to /tmp --list Hol
at reelbatch-cli list show ''
at reelbatch-cli split --overwrite ''
at reelbatch-cli convert --scenario Nothing
at reelbatch-cli bu
at reelbatch-cli burn --
at reelbatch-cli burn --drive ''
at reelbatch-cli burn --drive image --list W
at reelbatch-cli burn --overwrite y
at reelbatch-cli split --jobs ''
)");
    QProcessEnvironment shell = env;
    shell.insert("PATH", at("bin") + ":" + env.value("PATH"));
    // The word after the script becomes $0 and the completion file's path becomes $1, which the
    // script sources.
    r = RunWith("bash",
                {"-c", script, "completion-test", at("share/bash-completion/completions/reelbatch-cli")},
                shell);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList answers = r.out.split("---\n");
    // The 13 calls end in 13 separators, so splitting gives 14 pieces, the last one empty.
    ASSERT_EQ(answers.size(), 14) << r.out.toStdString();
    const auto words = [&](int i) { return lines(answers[i]); };
    EXPECT_EQ(words(0), QStringList{"convert"});
    EXPECT_EQ(words(1), (QStringList{"Video\\ MP4\\ -\\ Phones\\ and\\ Tablets",
                                     "Video\\ MPEG\\ -\\ Moving\\ Picture\\ Experts\\ Group"}));
    EXPECT_EQ(words(2), QStringList{"Joining\\ Bridge"});
    EXPECT_EQ(words(3), QStringList{"Holiday\\ Trip"});
    EXPECT_EQ(words(4), (QStringList{"Holiday\\ Trip", "Work"}));
    EXPECT_EQ(words(5), (QStringList{"ask", "yes", "no"}));
    // An unknown scenario prefix completes to nothing.
    EXPECT_TRUE(words(6).isEmpty());
    EXPECT_EQ(words(7), QStringList{"burn"});
    EXPECT_EQ(words(8), (QStringList{"--list-drives", "--drive", "--speed", "--image", "--overwrite", "--yes",
                                     "--jobs", "--list", "--help", "--"}));
    EXPECT_EQ(words(9), QStringList{"image"});
    EXPECT_EQ(words(10), QStringList{"Work"});
    EXPECT_EQ(words(11), QStringList{"yes"});
    EXPECT_EQ(words(12), QStringList{"auto"});
}

TEST_F(Installed, EveryOptionTheCompletionOffersIsInItsCommandsHelp) {
    // The completion's lists of options, one a command: `        convert) opts="--scenario ..." ;;`
    const QString completion = readAll(at("share/bash-completion/completions/reelbatch-cli"));
    // Captures the command name and the quoted option list of each completion case line.
    const QRegularExpression entry(QStringLiteral(R"re(^\s+(\w+)\) opts="([^"]*)")re"),
                                   QRegularExpression::MultilineOption);
    int commands = 0;
    for (auto m = entry.globalMatch(completion); m.hasNext();) {
        const QRegularExpressionMatch e = m.next();
        const QString cmd = e.captured(1);
        // The list subcommands' options are in the list help.
        const QStringList args =
            cmd == "add" || cmd == "set" ? QStringList{"list", cmd, "--help"} : QStringList{cmd, "--help"};
        const Ran r = RunWith(at("bin/reelbatch-cli"), args, env);
        ASSERT_EQ(r.code, 0) << cmd.toStdString();
        // Such a build is skipped and not counted toward the total.
        if (cmd == "record" && r.out.contains("not available")) continue; // a build without sound devices
        ++commands;
        for (const QString& opt : e.captured(2).split(' ', Qt::SkipEmptyParts))
            if (opt != "--help") {
                // The option as a word of its own: "--list" is not found in "--list-drives".
                const QRegularExpression word("(^|[^\\w-])" + QRegularExpression::escape(opt) +
                                              "($|[^\\w-])");
                EXPECT_TRUE(r.out.contains(word))
                    << cmd.toStdString() << " --help lacks " << opt.toStdString();
            }
    }
    // At least nine commands must have been checked, so a pattern that matched nothing would fail
    // here.
    EXPECT_GE(commands, 9);
}
