#include "core/lists/ItemsListFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

using namespace rb;

namespace {
class CliSplit : public ::testing::Test {
protected:
    test::TempHome home;
    QString clip;
    void SetUp() override {
        QDir().mkpath(home.file("in"));
        clip = home.file("in/Trip clip.mp4");
        ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=20", "-f",
                                     "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=20"},
                                    clip));
    }
    int cli(const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
        QString o, e;
        const int rc = test::RunProgram(RB_CLI, args, &o, &e);
        if (out) *out = o;
        if (err) *err = e;
        return rc;
    }
    QStringList split(const QString& to, const QStringList& rest) {
        return QStringList{"split", "--scenario", "A General", "--to", to} + rest;
    }
    QStringList files(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    double seconds(const QString& path) { return test::Probe(path, "format=duration").toDouble(); }
};
} // namespace

TEST_F(CliSplit, SplitsAFileByPartsAndBySeconds) {
    QString out, err;
    ASSERT_EQ(cli(split(home.file("four"), {"--parts", "4", clip}), &out, &err), 0)
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains(" - Opening Trip clip.mp4"));
    EXPECT_TRUE(out.contains("Total (4/4)"));
    EXPECT_TRUE(out.contains(" - Done."));
    EXPECT_TRUE(out.contains("4 parts of Trip clip.mp4 made in")) << out.toStdString();
    ASSERT_EQ(files(home.file("four")), (QStringList{"1.AVI", "2.AVI", "3.AVI", "4.AVI"}));
    double sum = 0;
    for (const QString& f : files(home.file("four"))) {
        const double d = seconds(home.file("four/" + f));
        EXPECT_NEAR(d, 5.0, 0.25) << f.toStdString();
        sum += d;
    }
    EXPECT_NEAR(sum, seconds(clip), 0.5);

    ASSERT_EQ(cli(split(home.file("eights"), {"--seconds", "8", "--", clip}), &out, &err), 0)
        << err.toStdString();
    ASSERT_EQ(files(home.file("eights")), (QStringList{"1.AVI", "2.AVI", "3.AVI"}));
    EXPECT_NEAR(seconds(home.file("eights/3.AVI")), 4.0, 0.25);
}

TEST_F(CliSplit, ARowOfAListWithItsTags) {
    QString out, err;
    ASSERT_EQ(cli({"list", "add", "trip", clip}, &out, &err), 0) << err.toStdString();
    const QString listPath = home.file("data/Main/trip.flst");
    ItemsListContent c = ReadItemsListFile(listPath);
    ASSERT_EQ(c.items.size(), 1u);
    c.items[0].TagTitle = "[file_name] #[123]";
    // The row's own range is not the split's.
    c.items[0].RangeAll = "0";
    c.items[0].RangeStart = "1";
    c.items[0].RangeLen = "1";
    ASSERT_TRUE(WriteItemsListFile(listPath, c.items));
    ASSERT_EQ(cli(split(home.file("list"), {"--parts", "2", "--list", "trip", "--row", "1"}), &out, &err), 0)
        << out.toStdString() << err.toStdString();
    EXPECT_EQ(test::Probe(home.file("list/2.AVI"), "format_tags=title"), "Trip clip #1");
    EXPECT_NEAR(seconds(home.file("list/1.AVI")), 10.0, 0.25);
    EXPECT_EQ(cli(split(home.file("list"), {"--parts", "2", "--list", "trip", "--row", "2"}), &out, &err), 2);
    EXPECT_TRUE(err.contains("has no row 2")) << err.toStdString();
}

TEST_F(CliSplit, BadNumbersAndUsage) {
    QString out, err;
    const struct {
        QStringList args;
        int code;
        const char* says;
    } cases[] = {
        {{"--parts", "0", clip}, 1, "Source file length is to small."},
        {{"--parts", "-3", clip}, 1, "Source file length is to small."},
        {{"--parts", "", clip}, 1, "Source file length is to small."},
        {{"--parts", "1000000", clip}, 1, "Source file length is to small."},
        {{"--seconds", "20", clip}, 1, "Source file length is to small."},
        {{"--parts", "2", home.file("in/gone.mp4")}, 1, "Error opening the source file."},
        {{clip}, 2, "Usage:"},
        {{"--parts", "2", "--seconds", "5", clip}, 2, "Usage:"},
        {{"--parts", "2", clip, clip}, 2, "Usage:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(cli(split(home.file("bad"), c.args), &out, &err), c.code);
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        EXPECT_TRUE(files(home.file("bad")).isEmpty());
    }
    ASSERT_EQ(cli({"split", "--help"}, &out, &err), 0);
    EXPECT_TRUE(out.contains("--parts N"));
    ASSERT_EQ(cli({"--help"}, &out, &err), 0);
    EXPECT_TRUE(out.contains("split (--parts N | --seconds S)"));
}

TEST_F(CliSplit, CtrlCStopsWithNothingHalfWritten) {
    const QString longClip = home.file("in/long.mp4");
    ASSERT_TRUE(
        test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=120"}, longClip));
    QProcess p;
    p.start(RB_CLI, split(home.file("stopped"), {"--parts", "3", longClip}));
    ASSERT_TRUE(p.waitForStarted());
    // Once the first part is being written.
    while (p.state() == QProcess::Running &&
           QDir(home.file("stopped")).entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty())
        p.waitForFinished(1);
    ASSERT_EQ(p.state(), QProcess::Running);
    ::kill(pid_t(p.processId()), SIGINT);
    p.waitForFinished(-1);
    EXPECT_EQ(p.exitCode(), 130);
    EXPECT_EQ(files(home.file("stopped")), QStringList{});
}

TEST_F(CliSplit, AFullDestinationLeavesOnlyWholeParts) {
    QDir().mkpath(home.file("small"));
    const QStringList mount{"-m",
                            "--",
                            "sh",
                            "-c",
                            "mount -t tmpfs -o size=160k tmpfs \"$1\" && shift && exec \"$@\"",
                            "sh",
                            home.file("small")};
    if (test::RunProgram("unshare", mount + QStringList{"true"}) != 0)
        GTEST_SKIP() << "no private mounts here";
    const QString script = "mount -t tmpfs -o size=160k tmpfs \"$1\" && shift && \"$@\"; rc=$?; "
                           "ls -A \"$0\" > \"$0.list\"; for f in \"$0\"/*; do [ -e \"$f\" ] && cp \"$f\" "
                           "\"$0.copy-${f##*/}\"; done; exit $rc";
    QString out, err;
    const int rc = test::RunProgram("unshare",
                                    {"-m", "--", "sh", "-c", script, home.file("small"), home.file("small"),
                                     RB_CLI, "split", "--scenario", "A General", "--to", home.file("small"),
                                     "--parts", "4", clip},
                                    &out, &err);
    EXPECT_EQ(rc, 1) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("No space left on device")) << out.toStdString();
    // What was left in the folder: whole parts under their names, no temporary files.
    QFile list(home.file("small.list"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    for (const QString& name : QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts)) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(name.endsWith(".AVI"));
        EXPECT_NEAR(seconds(home.file("small.copy-" + name)), 5.0, 0.25);
    }
}
