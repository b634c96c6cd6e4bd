/*
 * Checks how output paths are built for converted, joined and split files, along with the helpers
 * around them. ConverterOutputPath takes a pattern from PrefixList, an item number, a source name
 * and a format list entry, expands the placeholders and lower-cases the result.
 * ExpandItemPlaceholders does the same expansion but keeps letter case. Joiner names carry a date
 * from NameDate in the default QLocale, so tests that set a default locale set it back afterwards.
 * The last test reads scenario values into ControlSettings through a lookup callback.
 */
#include "core/convert/ControlSettings.h"
#include "core/convert/OutputNaming.h"
#include "core/scenarios/ValueLists.h"

#include "files/WorkFolder.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rb;

// Each row runs ConverterOutputPath with one of the naming patterns. For example, pattern 4 with
// item 3 and "Holiday.Trip.MOV" gives "holidaytrip_3.mov.mp3". The dots are dropped from the base
// name, the source extension is kept, the format's extension is added, and the whole path is
// lower-cased.
TEST(Naming, ItemPatterns) {
    // The text of a format entry before " - " becomes the output extension, here "MP3" or "AVI".
    const QString mp3 = "MP3 - MPEG-1 Audio Layer 3";
    const QString avi = "AVI - Audio-Video Interleave";
    const struct {
        int pattern; // 1 to 6, as the naming list numbers them
        int item;
        const char* name;
        QString format;
        const char* out;
    } cases[] = {
        {4, 3, "Holiday.Trip.MOV", mp3, "/out/holidaytrip_3.mov.mp3"},
        {1, 1, "Holiday.Trip.MOV", mp3, "/out/holidaytrip.mp3"},
        // Without an extension the name would be only ".avi": the source's name stands in.
        {1, 7, "README", avi, "/out/readme.avi"},
        {1, 7, ".profile", avi, "/out/profile.avi"},
        {1, 7, "...", avi, "/out/7.avi"},
        {3, 2, "README", avi, "/out/_2.avi"},
        {1, 7, "clip.avi", avi, "/out/clip.avi"},
        {2, 1, "README", avi, "/out/.readme.avi"},
        {5, 12, "Clip One.mp4", avi, "/out/12.avi"},
        {6, 2, "a.b.c.flv", mp3, "/out/2.flv.mp3"},
        {3, 10, "Clip One.mp4", avi, "/out/clip one_10.avi"},
    };
    // The pattern number is 1-based, so c.pattern - 1 indexes PrefixList. The streamed message
    // names the pattern and source of a failing row.
    for (const auto& c : cases)
        EXPECT_EQ(
            ConverterOutputPath("/out", PrefixList()[c.pattern - 1], c.item, c.name, c.format).toStdString(),
            c.out)
            << c.pattern << " " << c.name;
    // A placeholder in other letter case stays, and lower-casing turns it into the literal text.
    EXPECT_EQ(ConverterOutputPath("/out/", "[File_Name].[convert_extension]", 1, "x.avi", avi),
              "/out/[file_name].avi");
    // The extension is the entry's leading token, kept in its own case. Only the full converter
    // path is lower-cased.
    EXPECT_EQ(ConvertExtension("3GP2 - 3rd Generation Portables"), "3GP2");
}

// "Big.Day.MOV" becomes "BigDay" with its case kept, [123] becomes the item number 4, the source
// extension comes out as "mov", and the convert extension stays "MP4".
TEST(Naming, TagsExpandWithoutLowerCasing) {
    EXPECT_EQ(ExpandItemPlaceholders("[file_name] part [123] ([source_extension] to [convert_extension])", 4,
                                     "Big.Day.MOV", "MP4 - MPEG4 Container"),
              "BigDay part 4 (mov to MP4)");
}

TEST(Naming, JoinerSplitAndTemporaryNames) {
    // Joiner names include a short date whose form depends on the default locale, so a fixed one
    // is set here and the C locale is restored at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime t(QDate(2023, 11, 12), QTime(14, 5, 9));
    // The expected date is built the same way the joiner builds it: the locale's short date with
    // slashes turned into dashes.
    const QString date = QLocale().toString(t.date(), QLocale::ShortFormat).replace('/', '-');
    // The default joined name gets "-date-hh-mm-ss" appended, so 14:05:09 becomes "14-05-09", and
    // the whole path is lower-cased.
    EXPECT_EQ(JoinerOutputPath("/out/", kDefaultJoinedFileName, "MPEG - Moving Picture Experts Group", t),
              ("/out/joined_file-" + date + "-14-05-09.mpeg").toLower());
    // In a joiner pattern, [source_extension] is left as written, and no format extension is
    // appended to this name.
    EXPECT_EQ(JoinerOutputPath("/o", "x.[source_extension]", "AVI - Audio-Video Interleave", t),
              "/o/x.[source_extension]");
    // Split parts are named by their number, with the format's extension in upper case.
    EXPECT_EQ(SplitPartPath("/out", 2, "AVI - Audio-Video Interleave"), "/out/2.AVI");
    {
        // A join's working files are in its run's folder; a source name of 255 bytes (two-byte
        // letters here) is cut at a letter's edge so that the bridge's name fits the file system.
        QTemporaryDir dir;
        // WorkFolder takes the path as local 8-bit bytes, and decodeName turns run.Path() back.
        // The expected names are appended straight to folder, which shows that the path ends with
        // a separator.
        const base::WorkFolder run(QFile::encodeName(dir.path()).toStdString());
        const QString folder = QFile::decodeName(run.Path().c_str());
        // A bridge file's name is the item number, a dash, the whole source name and ".mpeg".
        EXPECT_EQ(JoinerBridgePath(run, 1, "clip.avi"), folder + "1-clip.avi.mpeg");
        EXPECT_EQ(JoinedTempPath(run), folder + "TempJoinedFile.mpeg");
        // 125 two-byte letters make 250 bytes, and "x.avi" adds 5, for 255 in all. The assert
        // confirms that the local encoding is UTF-8.
        const QString longName = QString(125, QChar(0xE9)) + "x.avi";
        ASSERT_EQ(QFile::encodeName(longName).size(), 255);
        const QString bridge = JoinerBridgePath(run, 12, longName);
        // "12-" and ".mpeg" add 8 bytes. 124 letters would give 3 + 248 + 5 = 256 bytes, so the
        // name is cut to 123 letters (254 bytes), and "x.avi" is lost with the cut.
        EXPECT_EQ(bridge, folder + "12-" + QString(123, QChar(0xE9)) + ".mpeg");
        QFile f(bridge);
        // Creating the file shows that the file system accepts the shortened name.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
    }
    // " (n)" goes before the extension. A dot inside a folder name, or at the start of a file
    // name, is not taken as an extension.
    EXPECT_EQ(NumberedName("/out/same.mp3", 2), "/out/same (2).mp3");
    EXPECT_EQ(NumberedName("/out/a.b/notes", 3), "/out/a.b/notes (3)");
    EXPECT_EQ(NumberedName("/out/.hidden", 2), "/out/.hidden (2)");
    EXPECT_EQ(OverwriteQuestion("/out/a.avi"),
              "The file: \r\n/out/a.avi\r\nis already exists, overwrite it?");
    QLocale::setDefault(QLocale::c());
}

// NameDate must give three dash-separated numbers whatever the locale writes. For example, en_US
// "M/d/yy" gives "12-3-26".
TEST(Naming, DatesInNamesAreNumbersWithoutBlanks) {
    // Locales that write their short date with slashes, dots, a month by name and blanks (the
    // C locale's "d MMM yyyy"), year first: always three numbers in the locale's order.
    const QDate day(2026, 12, 3);
    const struct {
        QLocale locale;
        const char* date;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "03-12-2026"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "12-3-26"},
        {QLocale(QLocale::German, QLocale::Germany), "03-12-26"},
        {QLocale::c(), "3-12-2026"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "2026-12-03"},
    };
    // This matches only digits and dashes, so a blank or a month written by name makes the check
    // fail.
    const QRegularExpression numeric("^\\d{1,4}-\\d{1,2}-\\d{1,4}$");
    for (const auto& c : cases) {
        const QString date = NameDate(day, c.locale);
        // The trace shows the locale's own short format next to any mismatch.
        SCOPED_TRACE(c.locale.dateFormat(QLocale::ShortFormat).toStdString());
        EXPECT_EQ(date, c.date);
        EXPECT_TRUE(numeric.match(date).hasMatch()) << date.toStdString();
    }
    // The joiner's default name under the C locale, as the burner's image names are made.
    QLocale::setDefault(QLocale::c());
    const QString joined =
        JoinerOutputPath("/out/", kDefaultJoinedFileName, "MPEG - Moving Picture Experts Group",
                         QDateTime(QDate(2023, 12, 11), QTime(14, 5, 9)));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Under the C locale the date is day, month and year: 11 December 2023 gives "11-12-2023".
    EXPECT_EQ(joined, "/out/joined_file-11-12-2023-14-05-09.mpeg");
    EXPECT_FALSE(joined.contains(' '));
}

// ControlSettingsFromScenario asks the callback for each scenario entry and turns the answers into
// numbers and optional values.
TEST(ControlSettings, FromScenarioValues) {
    QMap<QString, QString> v{{"ConvertTo", "WAV - Waveform Audio Format"},
                             {"VideoCodec", "Empty"},
                             {"VideoRate", "Avg/Max 700/1400 kbps (VCD Compliant)"},
                             {"AudioSample", "44.1 KHz (CD)"},
                             {"AudioChannels", "Stereo"},
                             {"VideoBitrate", "700"},
                             {"VideoMinRate", "-1"},
                             {"VideoFPSx", "29.97"},
                             {"txtAudioSample", "48000"},
                             {"AudioRate", "not an item"}};
    // The lambda answers "-1" for any key that is not in v, the same text given for VideoMinRate.
    const ControlSettings s = ControlSettingsFromScenario([&](const QString& e) { return v.value(e, "-1"); });
    EXPECT_EQ(s.OutputFormat, 13);
    EXPECT_EQ(s.VideoCodec, 2);
    EXPECT_EQ(s.VideoRatePreset, 12);
    EXPECT_EQ(s.AudioRatePreset, 1);
    EXPECT_EQ(s.AudioSampleRate, 44);
    EXPECT_EQ(s.AudioChannels, 2);
    EXPECT_EQ(s.VideoBitrate, 700);
    // A "-1" value becomes an empty optional rather than the number -1.
    EXPECT_FALSE(s.VideoMinRate.has_value());
    EXPECT_DOUBLE_EQ(*s.FpsValue, 29.97);
    EXPECT_EQ(s.TypedSampleRate, 48000);
    // RoundHalfEven rounds ties to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
}
