// The range and tag options of the command line: for files to convert, and for an item of a
// stored list (`list set`), through the same rules as the item properties window.
#include "core/files/FileHelpers.h"
#include "core/lists/ItemsListFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace rb;

namespace {

// Each test gets its own TempHome and a 4-second clip at in/clip.mp4. SetUp asserts on the clip,
// so a test whose clip could not be made stops before its body runs.
class CliItemEdit : public ::testing::Test {
protected:
    test::TempHome home;
    QString clip;
    void SetUp() override {
        clip = home.file("in/clip.mp4");
        // MakeClip writes into in/, so that folder has to exist first.
        QDir().mkpath(home.file("in"));
        ASSERT_TRUE(test::MakeClip(clip, 4));
    }
    // Runs the built command-line program, copies its standard output and error to out and err
    // when those are given, and returns its exit status. Callers pass nullptr for a stream they
    // ignore.
    int cli(const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
        QString o, e;
        const int rc = test::RunProgram(RB_CLI, args, &o, &e);
        if (out) *out = o;
        if (err) *err = e;
        return rc;
    }
    // A file that cannot be opened reads as an empty array, so comparing the bytes before and
    // after still gives a result.
    static QByteArray bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

// --start 00:00:01 and --until 0:00:03 keep 3 - 1 = 2 s of the 4 s clip, and an hour written with
// one digit is accepted. [file_name] in the title becomes the source's base name, so the tag reads
// "Stretch of clip".
TEST_F(CliItemEdit, ConvertsAStretchWithItsTags) {
    QString out, err;
    ASSERT_EQ(cli({"convert", "--scenario", "Audio MP3 - MPEG-1 Audio Layer 3", "--to", home.file("out"),
                   "--start", "00:00:01", "--until", "0:00:03", "--title", "Stretch of [file_name]", clip},
                  &out, &err),
              0)
        << out.toStdString() << err.toStdString();
    // The output takes the source's base name and the scenario's extension.
    const QString mp3 = home.file("out/clip.mp3");
    EXPECT_NEAR(test::Probe(mp3, "format=duration").toDouble(), 2.0, 0.15);
    EXPECT_EQ(test::Probe(mp3, "format_tags=title"), "Stretch of clip");
}

// Each refused set of options must exit with status 2 and print exactly its message on standard
// error.
TEST_F(CliItemEdit, RefusedOptionsConvertNothing) {
    const struct {
        QStringList options;
        const char* said;
    } cases[] = {
        {{"--start", "00:00:02", "--until", "00:00:02"},
         "'Start after' field is more or an equel to the 'Until' field."},
        {{"--size-mb", "8617"}, "'File size limit (MB)' field is to long."},
        {{"--size-mb", "700MB"}, "'File size limit (MB)' field must be a number."},
        {{"--size-mb", ""}, "'File size limit (MB)' field is empty."},
        {{"--start", "1:5"}, "'1:5' is not a time: give it as HH:MM:SS."},
        {{"--start", "00:00:01"}, "--start needs --until: the range ends there."},
        {{"--all", "--size-mb", "5"}, "Give one range: --all, --start and --until, or --size-mb."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        QString err;
        EXPECT_EQ(cli(QStringList{"convert", "--scenario", "Audio MP3 - MPEG-1 Audio Layer 3", "--to",
                                  home.file("out")} +
                          c.options + QStringList{clip},
                      nullptr, &err),
                  2);
        EXPECT_EQ(err.trimmed(), c.said);
    }
    // Checked once after the loop: no refused case created the destination folder.
    EXPECT_FALSE(QDir(home.file("out")).exists());
    // A list's items keep their own.
    QString err;
    // With --list, per-item options such as --title are refused with status 2, and the message
    // points to "list set".
    EXPECT_EQ(cli({"convert", "--scenario", "Audio MP3 - MPEG-1 Audio Layer 3", "--list", "Holiday",
                   "--title", "x"},
                  nullptr, &err),
              2);
    EXPECT_TRUE(err.contains("list set"));
}

// Adds two items to the list and edits row 2; rows are counted from 1.
TEST_F(CliItemEdit, ListSetChangesTheStoredItem) {
    const QString second = home.file("in/second.mp4");
    ASSERT_TRUE(QFile::copy(clip, second));
    ASSERT_EQ(cli({"list", "add", "Holiday", clip, second}), 0);
    // The stored list lives under data/Main/<name>.flst inside the test home.
    const QString list = home.file("data/Main/Holiday.flst");
    ASSERT_EQ(ReadItemsListFile(list).items.size(), 2u);

    QString out, err;
    ASSERT_EQ(
        cli({"list", "set", "Holiday", "2", "--start", "00:01:30", "--until", "00:05:00", "--author", "Ann"},
            &out, &err),
        0)
        << err.toStdString();
    ItemsListContent c = ReadItemsListFile(list);
    ASSERT_EQ(c.items.size(), 2u);
    // Row 1 was not named in the command, so it keeps its "All" range.
    EXPECT_EQ(c.items[0].Range, "All");
    const ItemRecord& r = c.items[1];
    EXPECT_EQ(r.Source, second);
    // The range is stored as numbers in seconds. 00:01:30 is 90 s, and the length is 300 - 90 =
    // 210 s for an end of 00:05:00.
    EXPECT_EQ(r.RangeAll, "0");
    EXPECT_EQ(r.RangeStart, "90");
    EXPECT_EQ(r.RangeLen, "210");
    EXPECT_EQ(r.Range, "00:01:30 - 00:05:00");
    EXPECT_EQ(r.TagAuth, "Ann");
    // The command prints the changed row as its number, the file name and the range.
    EXPECT_TRUE(out.contains("2. second.mp4  00:01:30 - 00:05:00"));

    // Another range replaces it; the tags not named stay.
    ASSERT_EQ(cli({"list", "set", "Holiday", "2", "--size-mb", "718"}), 0);
    // --size-mb replaces the time range, so RangeStart is cleared, while the author tag set
    // earlier stays.
    c = ReadItemsListFile(list);
    EXPECT_EQ(c.items[1].Range, "718 MB");
    EXPECT_EQ(c.items[1].RangeMB, "718");
    EXPECT_EQ(c.items[1].RangeStart, "");
    EXPECT_EQ(c.items[1].TagAuth, "Ann");

    // Refused, or a row that is not there: the file is left as it was.
    const QByteArray before = bytes(list);
    // A refused value gives status 2, and a missing row or a missing list gives status 1. The
    // stored file must stay byte for byte as it was.
    EXPECT_EQ(cli({"list", "set", "Holiday", "2", "--size-mb", "8617"}, nullptr, &err), 2);
    EXPECT_EQ(cli({"list", "set", "Holiday", "3", "--all"}, nullptr, &err), 1);
    EXPECT_TRUE(err.contains("has no item 3 (it has 2)")) << err.toStdString();
    EXPECT_EQ(cli({"list", "set", "Nowhere", "1", "--all"}, nullptr, &err), 1);
    EXPECT_EQ(bytes(list), before);
    // --all sets RangeAll to "1" and shows the range as "All".
    ASSERT_EQ(cli({"list", "set", "Holiday", "2", "--all"}), 0);
    EXPECT_EQ(ReadItemsListFile(list).items[1].Range, "All");
    EXPECT_EQ(ReadItemsListFile(list).items[1].RangeAll, "1");
}
