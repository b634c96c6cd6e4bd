#include "core/settings/StartupRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace rb;

TEST(DesktopArguments, FilesFromAFileManagerOrTheCommandLine) {
    QTemporaryDir dir;
    const auto make = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return dir.filePath(name);
    };
    const QString clip = make("clip one.mp4", "x");
    const QString dashed = make("-dashed.avi", "x");
    const QString empty = make("empty.avi", "");
    QDir(dir.path()).mkdir("folder");
    const QString fileUrl = QUrl::fromLocalFile(clip).toString(QUrl::FullyEncoded);

    const struct {
        QStringList args;
        QStringList files;
        QStringList notFiles;
        QStringList unknown;
        bool help;
        bool version;
    } cases[] = {
        {{}, {}, {}, {}, false, false},
        {{"-st"}, {}, {}, {}, false, false},
        // A path, relative to the current folder, or a file: address as some file managers pass.
        {{"clip one.mp4"}, {clip}, {}, {}, false, false},
        {{clip, fileUrl}, {clip, clip}, {}, {}, false, false},
        // Missing, empty and folders are not added; they are told.
        {{"missing.mp4", empty, "folder", clip}, {clip}, {"missing.mp4", empty, "folder"}, {}, false, false},
        // "--" ends the options: a file whose name begins with "-".
        {{"--", "-dashed.avi", "--help"}, {dashed}, {"--help"}, {}, false, false},
        {{"-dashed.avi"}, {}, {}, {"-dashed.avi"}, false, false},
        {{"--help", clip}, {clip}, {}, {}, true, false},
        {{"-h"}, {}, {}, {}, true, false},
        {{"--version"}, {}, {}, {}, false, true},
    };
    for (const auto& c : cases) {
        const DesktopArguments a = ParseDesktopArguments(QStringList{"reelbatch"} + c.args, dir.path());
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(a.files, c.files) << what;
        EXPECT_EQ(a.notFiles, c.notFiles) << what;
        EXPECT_EQ(a.unknown, c.unknown) << what;
        EXPECT_EQ(a.help, c.help) << what;
        EXPECT_EQ(a.version, c.version) << what;
    }
    // Files on the line do not hide the window; only the whole line "-st" does.
    EXPECT_FALSE(StartsHidden(CommandLineText({"reelbatch", "-st", clip})));
    EXPECT_TRUE(DesktopHelp().startsWith("Usage: reelbatch [-st] [FILE...]"));
    EXPECT_EQ(VersionLine(), "Reelbatch 1.0 (1.0.4)");
}
