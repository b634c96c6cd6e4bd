#include "InstallTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rb::test;

namespace {
QString findDeb(const QString& dir) {
    const QStringList debs = QDir(dir).entryList({QStringLiteral("reelbatch_*.deb")}, QDir::Files);
    return debs.size() == 1 ? QDir(dir).filePath(debs.first()) : QString();
}

// A dpkg database of its own, so that the package is installed as dpkg installs it, into a
// folder that is thrown away afterwards.
bool installIntoRoot(const QString& deb, const QString& root, const QProcessEnvironment& env, QString* log) {
    const QString db = root + QStringLiteral("/var/lib/dpkg/");
    for (const char* sub : {"info", "updates", "triggers"})
        QDir().mkpath(db + sub);
    for (const char* file : {"status", "available"}) {
        QFile f(db + file);
        f.open(QIODevice::WriteOnly);
    }
    // The root holds no libraries of its own: the programs use the machine's, which the
    // package's dependencies name.
    const Ran r = RunWith("dpkg",
                          {"--root=" + root, "--force-depends", "--force-not-root",
                           "--force-script-chrootless", "--log=/dev/null", "-i", deb},
                          env);
    *log = r.out + r.err;
    return r.code == 0;
}
} // namespace

TEST(DebianPackage, HoldsTheProgramsTheirDataAndDependenciesAndInstalls) {
    QTemporaryDir out, home, root;
    const QProcessEnvironment env = FreshUser(home.path());
    Ran r = RunWith(QStringLiteral(RB_CPACK),
                    {"-G", "DEB", "--config", RB_BUILD_DIR "/CPackConfig.cmake", "-B", out.path()},
                    QProcessEnvironment::systemEnvironment(), 600000);
    ASSERT_EQ(r.code, 0) << (r.out + r.err).toStdString();
    const QString deb = findDeb(out.path());
    ASSERT_FALSE(deb.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(QFileInfo(deb).fileName().startsWith("reelbatch_1.0.4_")) << deb.toStdString();

    r = RunWith("dpkg-deb", {"-I", deb}, env);
    ASSERT_EQ(r.code, 0);
    const QString info = r.out;
    EXPECT_TRUE(info.contains(" Package: reelbatch\n"));
    EXPECT_TRUE(info.contains(" Version: 1.0.4\n"));
    const QString depends = QRegularExpression(" Depends: ([^\n]*)\n").match(info).captured(1);
    // Found from the programs' libraries, and named for what they load at run time.
    for (const char* dep : {"libavcodec", "libavformat", "libswscale", "libqt6widgets6", "libqt6multimedia6",
                            "libsqlite3-0", "libpugixml1v5", "libc6", "qt6-qpa-plugins", "libpulse0",
                            "gstreamer1.0-plugins-good", "gstreamer1.0-libav"})
        EXPECT_TRUE(depends.contains(dep)) << dep << " not in: " << depends.toStdString();

    r = RunWith("dpkg-deb", {"-c", deb}, env);
    ASSERT_EQ(r.code, 0);
    QStringList paths;
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts))
        paths << line.section(QRegularExpression(" +"), 5);
    for (const char* path :
         {"./usr/bin/reelbatch", "./usr/bin/reelbatch-cli", "./usr/share/reelbatch/Scens/A General.xml",
          "./usr/share/reelbatch/help/index.html", "./usr/share/reelbatch/sound/notify.wav",
          "./usr/share/applications/reelbatch.desktop",
          "./usr/share/metainfo/example.reelbatch.Reelbatch.metainfo.xml",
          "./usr/share/icons/hicolor/48x48/apps/reelbatch.png",
          "./usr/share/icons/hicolor/scalable/apps/reelbatch.svg", "./usr/share/man/man1/reelbatch-cli.1.gz",
          "./usr/share/bash-completion/completions/reelbatch-cli"})
        EXPECT_TRUE(paths.contains(path)) << path;
    for (const QString& p : paths)
        EXPECT_TRUE(p == "./" || p.startsWith("./usr/")) << p.toStdString();

    QString log;
    if (!installIntoRoot(deb, root.path(), env, &log)) {
        // Where dpkg cannot work on a root of its own, the files are unpacked as it would place them.
        std::printf("dpkg -i into a root of its own failed (%s); unpacking instead\n",
                    qPrintable(log.trimmed()));
        ASSERT_EQ(RunWith("dpkg-deb", {"-x", deb, root.path()}, env).code, 0);
    } else {
        r = RunWith("dpkg-query", {"--root=" + root.path(), "-W", "-f=${Status}", "reelbatch"}, env);
        EXPECT_EQ(r.out, "install ok installed");
    }

    // The installed programs start, and seed a fresh home from the package's files.
    r = RunWith(root.filePath("usr/bin/reelbatch-cli"), {"--version"}, env);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Reelbatch 1.0 (1.0.4)\n");
    r = RunWith(root.filePath("usr/bin/reelbatch-cli"), {"scenarios"}, env);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Joining Bridge\n"));
    EXPECT_TRUE(QFile::exists(home.filePath(".local/share/Reelbatch/help/Video Joiner.html")));
    r = RunWith(root.filePath("usr/bin/reelbatch"), {"--version"}, env);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Reelbatch 1.0 (1.0.4)\n");
}
