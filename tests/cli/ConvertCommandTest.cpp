#include "core/files/FileHelpers.h"
#include "core/lists/ItemsListFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace rb;

namespace {
class CliConvert : public ::testing::Test {
protected:
    test::TempHome home;
    QString clipA, clipB;
    void SetUp() override {
        clipA = home.file("in/Clip one é.mp4");
        clipB = home.file("in/-dash.avi");
        QDir().mkpath(home.file("in"));
        ASSERT_TRUE(test::MakeClip(clipA, 3));
        ASSERT_TRUE(test::MakeClip(clipB, 2, true, true, {"-c:v", "mpeg4", "-c:a", "mp3"}));
    }
    int cli(const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
        QString o, e;
        const int rc = test::RunProgram(RB_CLI, args, &o, &e);
        if (out) *out = o;
        if (err) *err = e;
        return rc;
    }
};
} // namespace

TEST_F(CliConvert, ConvertsFilesWithAScenario) {
    QString out, err;
    ASSERT_EQ(cli({"convert", "--scenario", "Audio MP3 - MPEG-1 Audio Layer 3", "--to", home.file("out"), clipA, "--", clipB},
                  &out, &err),
              0)
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains(" - Opening Clip one é.mp4"));
    EXPECT_TRUE(out.contains(" - Done."));
    EXPECT_TRUE(out.contains("2 of 2 converted"));
    const QString a = home.file("out/clip one é.mp3");
    const QString b = home.file("out/-dash.mp3");
    EXPECT_EQ(test::Probe(a, "stream=codec_name"), "mp3");
    EXPECT_EQ(test::Probe(b, "format=format_name"), "mp3");
    EXPECT_NEAR(test::Probe(a, "format=duration").toDouble(), 3.0, 0.2);
    EXPECT_TRUE(QDir(home.file("out")).entryList(QDir::Files | QDir::Hidden).size() == 2); // no leftovers

    // Existing outputs: "no" skips them and the run still counts as done.
    const QByteArray before = [&] { QFile f(a); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_EQ(cli({"convert", "--scenario", "Audio MP3 - MPEG-1 Audio Layer 3", "--to", home.file("out"), "--overwrite", "no", clipA},
                  &out, &err),
              0);
    EXPECT_TRUE(err.contains("Exists, skipped")) << err.toStdString();
    QFile f(a);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(CliConvert, ListItemsKeepTheirRange) {
    QString out, err;
    ASSERT_EQ(cli({"list", "add", "trip", clipA, clipB}, &out, &err), 0) << err.toStdString();
    EXPECT_EQ(cli({"list", "add", "trip", clipA}, &out, &err), 0);
    EXPECT_TRUE(err.contains("Already in the list, skipped")) << err.toStdString();
    const QString listPath = home.file("data/Main/trip.flst");
    ItemsListContent c = ReadItemsListFile(listPath);
    ASSERT_EQ(c.items.size(), 2u);
    EXPECT_EQ(c.items[0].Type, "2");
    // Convert only one second from 1 s of the first item.
    c.items[0].RangeAll = "0";
    c.items[0].RangeStart = "1";
    c.items[0].RangeLen = "1";
    c.items[0].TagTitle = "[file_name] #[123]";
    ASSERT_TRUE(WriteItemsListFile(listPath, c.items));
    ASSERT_EQ(cli({"list", "show", "trip"}, &out, &err), 0);
    EXPECT_TRUE(out.contains("2 items"));

    ASSERT_EQ(cli({"convert", "--scenario", "A General", "--to", home.file("avi"), "--list", "trip"}, &out, &err), 0)
        << out.toStdString() << err.toStdString();
    const QString a = home.file("avi/clip one é.avi");
    EXPECT_NEAR(test::Probe(a, "format=duration").toDouble(), 1.0, 0.25);
    EXPECT_EQ(test::Probe(a, "format_tags=title"), "Clip one é #1");
    EXPECT_NEAR(test::Probe(home.file("avi/-dash.avi"), "format=duration").toDouble(), 2.0, 0.25);
}

TEST_F(CliConvert, FailuresAndUsage) {
    QString out, err;
    EXPECT_EQ(cli({"convert", "--scenario", "No Such", clipA}, &out, &err), 2);
    EXPECT_TRUE(err.contains("No converting scenario named 'No Such'"));
    EXPECT_EQ(cli({"convert", clipA}, &out, &err), 2);
    EXPECT_EQ(cli({"convert", "--scenario", "A General", "--overwrite", "maybe", clipA}, &out, &err), 2);
    EXPECT_EQ(cli({"convert", "--scenario", "A General", "--list", "x", clipA}, &out, &err), 2);

    // A missing source and random bytes fail their items; the others convert; exit code 1.
    WriteTextFile("not media at all", home.file("in/junk.mp4"));
    EXPECT_EQ(cli({"convert", "--scenario", "A General", "--to", home.file("o2"), home.file("in/gone.mp4"), home.file("in/junk.mp4"), clipB},
                  &out, &err),
              1);
    EXPECT_TRUE(out.contains("Error opening the source file."));
    EXPECT_TRUE(out.contains("1 of 3 converted"));
    EXPECT_EQ(QDir(home.file("o2")).entryList(QDir::Files).size(), 1);

    // A broken scenario file is reported, not crashed on.
    WriteTextFile("<XML_DIZ_INFO><broken", home.file("data/Scens/Broken.xml"));
    EXPECT_EQ(cli({"convert", "--scenario", "Broken", clipA}, &out, &err), 1);
    EXPECT_TRUE(err.contains("cannot be read")) << err.toStdString();
}
