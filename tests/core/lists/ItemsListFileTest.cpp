/*
 * Checks that items list files are read and written exactly: a fixture written back byte for byte,
 * the rules applied on loading, paths that cannot be read reported apart from empty lists, record
 * counting across read pieces, the filter on missing sources and its batched form, the fallback
 * for text that is not UTF-8, and a randomised comparison of the one-pass reader against splitting
 * at "<ITEM>" plus ExtractTag. The ListFiles fixture gives each test its own temporary folder and
 * builds well-formed records whose raw field text can be swapped, so each case differs from a
 * valid record in one spot. The last three suites cover ExtractTag, progress text and the column
 * table.
 */
#include "core/lists/ItemsListFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace rb;

namespace {

// Two records as the program writes them: one line, no separators, CR LF at the end. The
// source folder is filled in by the test.
const char* const Fixture =
    "<ITEM><Inc>1</Inc><Type>2</Type><Item Name>Sommerfest am Gardasee – Füße & Öl.avi</Item Name>"
    "<Time>0:01:05</Time><Size>4.20 MB</Size><Progress>Ready.</Progress>"
    "<Source>@DIR@/Sommerfest am Gardasee – Füße & Öl.avi</Source><Range>All</Range><RangeAll>1</RangeAll>"
    "<RangeStart></RangeStart><RangeLen></RangeLen><RangeMB></RangeMB><Info>Video: mpeg4 320x240</Info>"
    "<TagTitle>[name]</TagTitle><TagAuth></TagAuth><TagComment></TagComment><VidCodec>mpeg4</VidCodec>"
    "<VidResolution>320x240</VidResolution><VidFPS>25</VidFPS><VidBitrate>800 kb/s</VidBitrate>"
    "<AudCodec>mp3</AudCodec><AudSamples>44100</AudSamples><AudBitrate>128 kb/s</AudBitrate>"
    "<AudChannels>2</AudChannels><COL_PERCENT>0</COL_PERCENT></ITEM>"
    "<ITEM><Inc>0</Inc><Type>3</Type><Item Name>日本の歌 (live).mp3</Item Name><Time>0:03:00</Time>"
    "<Size>2.75 MB</Size><Progress>Error.</Progress><Source>@DIR@/日本の歌 (live).mp3</Source>"
    "<Range>0:00:10 - 0:00:20</Range><RangeAll>0</RangeAll><RangeStart>10</RangeStart><RangeLen>10</RangeLen>"
    "<RangeMB>5</RangeMB><Info></Info><TagTitle></TagTitle><TagAuth>Anna &lt;A&gt;</TagAuth>"
    "<TagComment>Live 🎬 at the "
    "Fuji-Rock</TagComment><VidCodec></VidCodec><VidResolution></VidResolution><VidFPS></VidFPS>"
    "<VidBitrate></VidBitrate><AudCodec>mp3</AudCodec><AudSamples>48000</AudSamples>"
    "<AudBitrate>192 kb/s</AudBitrate><AudChannels>1</AudChannels><COL_PERCENT>0</COL_PERCENT></ITEM>\r\n";

class ListFiles : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // A source file that exists.
    QString source(const QString& name) {
        // Opening for writing creates an empty file, which is enough for the reader's check that a
        // source exists; fileName() gives back the full path.
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name) {
        QFile f(path(name));
        // A file that cannot be opened reads as "<missing>" rather than empty bytes, so comparing
        // it against expected output fails instead of matching an empty result.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // One well-formed record with these fields changed (file tag -> raw text).
    QByteArray record(const QString& src, const QList<QPair<QString, QString>>& changes = {}) {
        // The record is serialised alone and its trailing CR LF is chopped, so callers can chain
        // several records and end the list with a single "\r\n".
        ItemRecord r = ItemRecord::NewItem();
        r.Type = QStringLiteral("2");
        r.ItemName = QStringLiteral("clip.avi");
        r.Time = QStringLiteral("0:00:05");
        r.Source = src;
        QByteArray bytes = ItemsListBytes({r});
        bytes.chop(2);
        for (const auto& [tag, value] : changes) {
            const QByteArray open = '<' + tag.toUtf8() + '>', close = "</" + tag.toUtf8() + '>';
            // The value goes between the first opening tag and the first closing tag after it,
            // with no escaping, which is how the damaged cases put markup or line breaks inside a
            // field.
            const qsizetype a = bytes.indexOf(open) + open.size(), b = bytes.indexOf(close, a);
            bytes.replace(a, b - a, value.toUtf8());
        }
        return bytes;
    }
    QTemporaryDir m_dir;
};

TEST_F(ListFiles, WrittenAndReadBackByteForByte) {
    source(QStringLiteral("Sommerfest am Gardasee – Füße & Öl.avi"));
    source(QStringLiteral("日本の歌 (live).mp3"));
    // Each @DIR@ becomes the temporary folder in the file system's encoding, so both sources exist
    // and neither record is dropped on reading.
    const QByteArray fixture = QByteArray(Fixture).replace("@DIR@", QFile::encodeName(m_dir.path()));
    write(QStringLiteral("in.flst"), fixture);

    const ItemsListContent in = ReadItemsListFile(path(QStringLiteral("in.flst")));
    ASSERT_EQ(in.items.size(), 2u);
    EXPECT_EQ(in.items[0].ItemName, QStringLiteral("Sommerfest am Gardasee – Füße & Öl.avi"));
    EXPECT_EQ(in.items[1].TagAuth, QStringLiteral("Anna &lt;A&gt;")); // values are not unescaped
    EXPECT_EQ(in.items[1].Inc, QStringLiteral("0"));
    EXPECT_EQ(in.items[1].Type, QStringLiteral("3"));

    ASSERT_TRUE(WriteItemsListFile(path(QStringLiteral("out.flst")), in.items));
    // The records read must write back identically, escaped entities and the single final CR LF
    // included, which also pins the field order.
    EXPECT_EQ(read(QStringLiteral("out.flst")), fixture);
    EXPECT_EQ(ItemsListBytes({}), QByteArray("\r\n"));
}

TEST_F(ListFiles, LoadingRules) {
    const QString src = source(QStringLiteral("there.avi"));
    const QString gone = path(QStringLiteral("gone.avi"));
    const QByteArray ok = record(src);
    struct Case {
        const char* what;
        QByteArray bytes; // "<missing>" = no file at all
        int rows;
        std::function<void(const std::vector<ItemRecord>&)> check;
    };
    // Builds a check that compares one member of the first record through a pointer to member; the
    // name labels a failure.
    auto field = [](const char* name, const QString ItemRecord::*f, const QString& expected) {
        return [=](const std::vector<ItemRecord>& items) { EXPECT_EQ(items.at(0).*f, expected) << name; };
    };
    // The missing-source case puts the dropped record first, so the one row left must carry the
    // existing source. The Inc cases show -1, empty and "1 " with a trailing blank all reading
    // back as "0".
    const std::vector<Case> cases = {
        {"missing source is dropped", record(gone) + ok + "\r\n", 1,
         field("source", &ItemRecord::Source, src)},
        {"CR LF only", "\r\n", 0, {}},
        {"0-byte file", "", 0, {}},
        {"missing file", "<missing>", 0, {}},
        {"Inc -1 unmarked", record(src, {{"Inc", "-1"}}), 1, field("inc", &ItemRecord::Inc, "0")},
        {"Inc empty unmarked", record(src, {{"Inc", ""}}), 1, field("inc", &ItemRecord::Inc, "0")},
        {"Inc 1 with blank unmarked", record(src, {{"Inc", "1 "}}), 1, field("inc", &ItemRecord::Inc, "0")},
        {"stored percent ignored", record(src, {{"COL_PERCENT", "0.75"}, {"Progress", "75%"}}), 1,
         [](const std::vector<ItemRecord>& items) {
             // The stored fraction is reset to "0" on loading while the Progress text stays as
             // written.
             EXPECT_EQ(items[0].COL_PERCENT, "0");
             EXPECT_EQ(items[0].Progress, "75%");
         }},
        {"field cut short by its own closing tag", record(src, {{"Item Name", "a</Item Name>b"}}), 1,
         field("name", &ItemRecord::ItemName, "a")},
        {"type not a number gives no icon", record(src, {{"Type", "video"}}), 1,
         field("type", &ItemRecord::Type, "")},
        {"line ends inside a value come back as CR LF", record(src, {{"Info", "a\nb\rc\r\nd"}}), 1,
         field("info", &ItemRecord::Info, "a\r\nb\r\nc\r\nd")},
        // The "<ITEM>" splits the record: the first half has no source and goes, the second
        // half keeps its source but has lost its mark, type and opening name tag.
        {"field holding <ITEM>", record(src, {{"Item Name", "a<ITEM>b"}}), 1,
         [](const std::vector<ItemRecord>& items) {
             // Time still reads "0:00:05" because it follows Item Name in the record and so sits
             // in the half that kept its source.
             EXPECT_EQ(items[0].ItemName, "");
             EXPECT_EQ(items[0].Inc, "0");
             EXPECT_EQ(items[0].Type, "");
             EXPECT_EQ(items[0].Time, "0:00:05");
         }},
        {"closing tag before its opening tag", record(src, {{"Item Name", "a</Size>b"}, {"Size", "5 MB"}}), 1,
         field("size", &ItemRecord::Size, "5 MB")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing first means a missing case really finds no file, not the bytes of the case
        // before it.
        QFile::remove(path(QStringLiteral("case.flst")));
        if (c.bytes != "<missing>") write(QStringLiteral("case.flst"), c.bytes);
        const ItemsListContent got = ReadItemsListFile(path(QStringLiteral("case.flst")));
        // Stops a case before its check calls items.at(0) on too few rows.
        ASSERT_EQ(int(got.items.size()), c.rows);
        if (c.check) c.check(got.items);
    }
}

// A list command reads a list to write it back: what it cannot read it must not take for an
// empty list, and what is not a list it must not take for one.
TEST_F(ListFiles, WhatCannotBeReadIsSaidNotTakenForEmpty) {
    const QString src = source(QStringLiteral("there.avi"));
    write(QStringLiteral("list.flst"), record(src) + "\r\n");
    write(QStringLiteral("empty.flst"), "");
    write(QStringLiteral("blank.flst"), "\r\n");
    write(QStringLiteral("notes"), "Buy milk\r\nCall <ITEM> Anna\r\n");
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.flst"));
    // Opening a FIFO for reading with no writer blocks under POSIX, so a reader that opened it
    // before checking the file type would stall here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.flst"))).constData(), 0600), 0);
    // Sparse: 4 GB long, no room taken.
    {
        QFile big(path(QStringLiteral("huge.flst")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // 4 * 1024^3 bytes is 4096 MB, above the 256 MB cap named in the expected error.
        ASSERT_TRUE(big.resize(4LL * 1024 * 1024 * 1024));
    }
    const struct {
        const char* name;
        bool missing, isList;
        QString error;
        int items;
    } cases[] = {
        {"list.flst", false, true, "", 1},
        {"empty.flst", false, true, "", 0},
        {"blank.flst", false, true, "", 0},
        {"missing.flst", true, true, "", 0},
        {"notes", false, false, "", 0},
        {"folder.flst", false, true, "Is a directory", 0},
        {"pipe.flst", false, true, "Not an ordinary file", 0},
        {"huge.flst", false, true,
         "File too large for an items list (4096 MB; a list file holds at most 256 MB)", 0},
    };
    // missing.flst is never created: it reads as missing, still counts as a list and has no error,
    // while notes reads fine but is not a list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ItemsListContent got = ReadItemsListFile(path(QString::fromLatin1(c.name)));
        EXPECT_EQ(got.missing, c.missing);
        EXPECT_EQ(got.isList, c.isList);
        EXPECT_EQ(got.error, c.error);
        EXPECT_EQ(int(got.items.size()), c.items);
    }
    // The huge file counts no records, and notes counts one because its text holds an "<ITEM>"
    // mark even though it is not a list.
    EXPECT_EQ(ListRecordCount(path(QStringLiteral("huge.flst"))), 0);
    EXPECT_EQ(ListRecordCount(path(QStringLiteral("notes"))), 1);
}

TEST_F(ListFiles, RecordCountFindsMarksAcrossReadPieces) {
    const QString src = source(QStringLiteral("there.avi"));
    // Records of every length around the 64 KB a piece holds, so that marks fall on its edge.
    QByteArray bytes;
    // pad % 97 makes the Info field 0 to 96 bytes long, so record lengths vary by one byte and,
    // over about 300 KB, marks fall at many offsets against each 64 KB piece edge.
    int n = 0;
    for (int pad = 0; bytes.size() < 300 * 1024; ++pad, ++n)
        bytes += record(src, {{"Info", QString(pad % 97, QLatin1Char('i'))}});
    write(QStringLiteral("long.flst"), bytes + "\r\n");
    // The counter and the full reader must agree on the same n.
    EXPECT_EQ(ListRecordCount(path(QStringLiteral("long.flst"))), n);
    EXPECT_EQ(int(ReadItemsListFile(path(QStringLiteral("long.flst"))).items.size()), n);
}

TEST_F(ListFiles, EverySourceKeptWhenAskedTo) {
    const QString src = source(QStringLiteral("there.avi"));
    // The record with the absent source comes first: the default reader keeps one row,
    // KeepEverySource keeps both and drops none.
    write(QStringLiteral("l.flst"), record(QStringLiteral("/media/away/clip.avi")) + record(src) + "\r\n");
    EXPECT_EQ(ReadItemsListFile(path(QStringLiteral("l.flst"))).items.size(), 1u);
    const ItemsListContent all = ReadItemsListFile(path(QStringLiteral("l.flst")), KeepEverySource);
    ASSERT_EQ(all.items.size(), 2u);
    EXPECT_EQ(all.items[0].Source, "/media/away/clip.avi");
    EXPECT_EQ(all.dropped, 0);
}

// A folder holding many sources is listed once; what it says must match asking per file.
TEST_F(ListFiles, ManySourcesInOneFolder) {
    QDir(m_dir.path()).mkdir(QStringLiteral("clips"));
    QDir(m_dir.path()).mkdir(QStringLiteral("clips/sub.avi"));
    std::vector<QString> paths;
    QByteArray bytes;
    // Every third clip (0, 3, …, 39) is left uncreated, so 14 of the 40 are missing.
    for (int i = 0; i < 40; ++i) {
        const QString p = path(QStringLiteral("clips/clip %1 ä.avi").arg(i));
        if (i % 3 != 0) source(QStringLiteral("clips/clip %1 ä.avi").arg(i));
        paths.push_back(p);
    }
    // link.avi points at clip 1, which exists; dirlink.avi points at the sub.avi folder.
    QFile::link(paths[1], path(QStringLiteral("clips/link.avi")));
    QFile::link(path(QStringLiteral("clips/sub.avi")), path(QStringLiteral("clips/dirlink.avi")));
    for (const char* extra :
         {"clips/link.avi", "clips/dirlink.avi", "clips/sub.avi", "clips/", "clips/.", "clips/nothing.avi"})
        paths.push_back(path(QString::fromLatin1(extra)));
    // The same file more than once, present and missing.
    for (int i : {2, 3, 2, 3})
        paths.push_back(paths[size_t(i)]);
    for (const QString& p : paths)
        bytes += record(p);
    write(QStringLiteral("many.flst"), bytes + "\r\n");

    std::vector<QString> expected;
    for (const QString& p : paths)
        if (SourceFileExists(p)) expected.push_back(p);
    // 26 clips exist, plus link.avi, plus clip 2 listed twice more, giving 29; the folder, its
    // link, "clips/", "clips/." and nothing.avi do not count as sources, and missing clip 3 listed
    // twice adds nothing.
    ASSERT_EQ(expected.size(), 40u - 14u + 1u + 2u); // two of three clips, the link, one clip twice more
    const ItemsListContent got = ReadItemsListFile(path(QStringLiteral("many.flst")));
    std::vector<QString> kept;
    for (const ItemRecord& r : got.items)
        kept.push_back(r.Source);
    EXPECT_EQ(kept, expected);
    // 40 clips, 6 extras and 4 repeats make 50 paths, so 21 are dropped.
    EXPECT_EQ(got.dropped, int(paths.size() - expected.size()));
    std::vector<bool> each;
    for (const QString& p : paths)
        each.push_back(SourceFileExists(p));
    // The batched check must give, in order, the same answer as asking about each path alone,
    // repeats included.
    EXPECT_EQ(SourceFilesExist(paths), each);
}

TEST_F(ListFiles, NotUtf8IsReadAsWindows1252) {
    const QString src = source(QStringLiteral("x.avi"));
    QByteArray bytes = record(src, {{"Item Name", "PLACE"}});
    // These three bytes are not valid UTF-8, so the whole file is read in the Windows-1252 code
    // page, as the expected string shows.
    bytes.replace("PLACE", "Caf\xe9 \x80 \x96");
    write(QStringLiteral("ansi.flst"), bytes);
    const ItemsListContent got = ReadItemsListFile(path(QStringLiteral("ansi.flst")));
    ASSERT_EQ(got.items.size(), 1u);
    EXPECT_EQ(got.items[0].ItemName, QString::fromUtf8("Café € –"));
}

// The one-pass reader must give what splitting at "<ITEM>" and looking every tag up with
// ExtractTag gives, for damaged files too.
TEST_F(ListFiles, DamagedFilesReadLikeTagLookups) {
    const QString src = source(QStringLiteral("s.avi"));
    const QByteArray good =
        record(src, {{"Item Name", "ä b"}}) + record(src) + record(src, {{"Inc", "0"}}) + "\r\n";
    const QList<QByteArray> junk = {
        "<ITEM>", "</ITEM>", "<Source>", "</Source>", "<Inc>",      "</Inc>",     "<",
        ">",      "</",      "\r\n",     "\xff\xfe",  "Item Name>", "<Item Name", QByteArray("\0", 1)};
    QRandomGenerator rng(20240611);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = good;
        // Each round makes 1 to 4 edits: a truncation, an inserted junk piece, or the removal of 0
        // to 11 bytes at a random place.
        const int edits = 1 + int(rng.bounded(4));
        for (int e = 0; e < edits; ++e) {
            const qsizetype at = rng.bounded(int(bytes.size()) + 1);
            switch (rng.bounded(3)) {
            case 0:
                bytes.truncate(at);
                break;
            case 1:
                bytes.insert(at, junk[rng.bounded(int(junk.size()))]);
                break;
            default:
                bytes.remove(at, rng.bounded(12));
                break;
            }
        }
        // Only records whose source is the one existing file are kept, so the reference applies
        // the same test.
        const ItemsListContent got = ParseItemsList(bytes, [&](const QString& s) { return s == src; });

        QString text = QString::fromUtf8(bytes);
        // When the damaged bytes are not valid UTF-8 the reference reads them as Latin-1; only
        // where the tags sit is compared, and names are checked only when the bytes are valid
        // UTF-8.
        if (text.toUtf8() != bytes) text = QString::fromLatin1(bytes); // only the tag layout matters here
        // Every CR, LF and CR LF becomes CR LF, the same line-end rule the reader applies to
        // values.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        std::vector<QString> names, sources;
        const QStringList pieces = text.split(QStringLiteral("<ITEM>"));
        for (const QString& piece : pieces) {
            // Pieces of four characters or fewer are skipped, as ExtractTag yields nothing for
            // them; the text before the first "<ITEM>" goes through the same filter.
            if (piece.size() <= 4 || ExtractTag(QStringLiteral("Source"), piece) != src) continue;
            names.push_back(ExtractTag(QStringLiteral("Item Name"), piece));
        }
        // The highest piece index equals the number of "<ITEM>" marks, whether or not each piece
        // gave a record.
        ASSERT_EQ(got.highestPieceIndex, pieces.size() - 1) << bytes.toStdString();
        ASSERT_EQ(got.items.size(), names.size()) << bytes.toStdString();
        for (size_t i = 0; i < names.size(); ++i) {
            if (QString::fromUtf8(bytes).toUtf8() == bytes) {
                EXPECT_EQ(got.items[i].ItemName, names[i]);
            }
        }
    }
}

TEST(ExtractTag, Rules) {
    EXPECT_EQ(ExtractTag("A", "<A>x</A>"), "x");
    EXPECT_EQ(ExtractTag("A", "<A></A>"), "");
    EXPECT_EQ(ExtractTag("A", "<A>"), ""); // 4 characters or shorter
    EXPECT_EQ(ExtractTag("A", "<A>x"), "");
    EXPECT_EQ(ExtractTag("A", "x</A>"), "");
    // Only the first occurrence of a tag counts.
    EXPECT_EQ(ExtractTag("A", "<A>1</A><A>2</A>"), "1");
    EXPECT_EQ(ExtractTag("a", "<A>1</A>"), ""); // case counts
}

TEST(Progress, DrawnTextAndFraction) {
    const struct {
        const char* text;
        bool percent;
        const char* shown;
        const char* fraction;
    } cases[] = {
        {"45.6", true, "46%", "0.456"}, {"100", true, "100%", "1"},       {"0", true, "%", "0"},
        {"2.5", true, "3%", "0.025"},   {"Ready.", false, "Ready.", "0"}, {"", false, "", "0"},
    };
    // Percent texts are rounded for display (45.6 gives 46%, 2.5 gives 3%), "0" shows as a bare
    // "%", and the fraction is the text divided by 100; other texts are shown as given with
    // fraction 0.
    for (const auto& c : cases) {
        ItemRecord r;
        // Starting from "0.9" shows that every case overwrites the stored fraction.
        r.COL_PERCENT = QStringLiteral("0.9");
        SetProgress(r, QString::fromUtf8(c.text), c.percent);
        EXPECT_EQ(r.Progress.toStdString(), c.shown) << c.text;
        EXPECT_EQ(r.COL_PERCENT.toStdString(), c.fraction) << c.text;
    }
    EXPECT_EQ(ProgressFraction("0.456"), 0.456);
    // A stored fraction above 1 reads as 1, and text that is not a number reads as 0.
    EXPECT_EQ(ProgressFraction("7"), 1.0);
    EXPECT_EQ(ProgressFraction("x"), 0.0);
}

TEST(ItemColumnsTable, KeysAndFileOrder) {
    // Keys map to 1-based column numbers; 0 means no column, as for the file tag "Item Name".
    EXPECT_EQ(ItemColumnOfKey(ColumnKey::Inc), 1);
    EXPECT_EQ(ItemColumnOfKey(ColumnKey::Progress), 7);
    EXPECT_EQ(ItemColumnOfKey(ColumnKey::COL_PERCENT), 25);
    EXPECT_EQ(ItemColumnOfKey("Item Name"), 0); // a file tag is not a key
    ItemRecord r;
    r.setValue(ColumnKey::COL_SOURCE, "/a.avi");
    EXPECT_EQ(r.Source, "/a.avi");
    EXPECT_EQ(r.at(ColSource), "/a.avi");
    QStringList tags;
    // FileFieldOrder gives 1-based columns, hence c - 1; the joined tags must match the fixture's
    // field order.
    for (int c : FileFieldOrder())
        tags << ItemColumns()[c - 1].fileTag;
    EXPECT_EQ(tags.join(','),
              "Inc,Type,Item Name,Time,Size,Progress,Source,Range,RangeAll,RangeStart,RangeLen,"
              "RangeMB,Info,TagTitle,TagAuth,TagComment,VidCodec,VidResolution,VidFPS,VidBitrate,"
              "AudCodec,AudSamples,AudBitrate,AudChannels,COL_PERCENT");
}

} // namespace
