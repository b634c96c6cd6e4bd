// Every command that works through items exits 1 when any item failed, and names it, while the
// good items beside it are still done; a usage error exits 2.
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace rb;

TEST(CliExitStatus, OneBadItemAmongGoodOnesFailsTheCommandAndIsNamed) {
    test::TempHome home;
    const QString in = home.file("in");
    QDir().mkpath(in);
    const QString good = in + "/good.mp4", other = in + "/other.mp4", junk = in + "/junk.mp4",
                  missing = in + "/missing.mp4", gone = in + "/gone.mp4", film = in + "/film.mp4";
    ASSERT_TRUE(test::MakeClip(good, 2, true, true));
    ASSERT_TRUE(test::MakeClip(film, 6, true, true));
    for (const QString& f : {other, gone})
        ASSERT_TRUE(QFile::copy(good, f));
    QFile bytes(junk);
    ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
    bytes.write("not media at all");
    bytes.close();
    // A list whose middle item's file goes away after it was added.
    ASSERT_EQ(test::RunProgram(RB_CLI, {"list", "add", "trip", good, gone, other}), 0);
    ASSERT_TRUE(QFile::remove(gone));
    // A folder where the splitter's second part would go: replacing it fails.
    QDir().mkpath(home.file("parts/2.AVI"));

    const QString mp3 = "Audio MP3 - MPEG-1 Audio Layer 3";
    const struct {
        const char* what;
        QStringList args;
        int code;
        QString named; // the line that names the bad item
    } cases[] = {
        {"convert files",
         {"convert", "--scenario", mp3, "--to", home.file("a"), good, junk, other},
         1,
         "Failed: " + junk},
        {"convert a list",
         {"convert", "--scenario", mp3, "--to", home.file("b"), "--list", "trip"},
         1,
         "Cannot convert: " + gone + "\nThe file is gone; the item is left out."},
        {"split",
         {"split", "--parts", "3", "--scenario", "A General", "--to", home.file("parts"), "--overwrite",
          "yes", film},
         1,
         "Failed: " + home.file("parts/2.AVI")},
        {"probe", {"probe", good, junk, other}, 1, "File Name: junk.mp4\nFormat is not supported."},
        {"list add",
         {"list", "add", "more", good, missing, other},
         1,
         "Cannot add: \n" + missing + "\n\nThe file is not there."},
        {"probe without a file", {"probe"}, 2, "Usage: reelbatch-cli probe"},
        {"probe with an unknown option", {"probe", "--deep", good}, 2, "bad argument '--deep'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString out, err;
        EXPECT_EQ(test::RunProgram(RB_CLI, c.args, &out, &err), c.code)
            << out.toStdString() << err.toStdString();
        EXPECT_TRUE((out + err).contains(c.named)) << out.toStdString() << err.toStdString();
    }
    // The good items beside the bad ones were done.
    for (const char* made :
         {"a/good.mp3", "a/other.mp3", "b/good.mp3", "b/other.mp3", "parts/1.AVI", "parts/3.AVI"})
        EXPECT_TRUE(QFileInfo(home.file(made)).isFile()) << made;
    QString out;
    ASSERT_EQ(test::RunProgram(RB_CLI, {"list", "show", "more"}, &out), 0);
    EXPECT_TRUE(out.endsWith("\n2 items\n")) << out.toStdString();
}
