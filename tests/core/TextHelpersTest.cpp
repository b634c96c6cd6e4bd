/*
 * Tests the text helpers: reading the number at the start of a text, formatting byte sizes,
 * converting time texts both ways, splitting paths, checking folder names and filtering key codes.
 * The global LocaleC sets the default QLocale to C before any test runs, so decimal points are
 * '.', and the German test puts it back when it ends.
 */
#include "core/text/TextHelpers.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace rb;

namespace {
// Built as a static object before main, so every test starts in the C locale.
struct LocaleC {
    LocaleC() { QLocale::setDefault(QLocale::c()); }
} g_locale;
} // namespace

// "2e" reads as 2 because an incomplete exponent is dropped, and "1e999" overflows a double and
// gives 0.
TEST(LeadingNumber, ReadsTheNumberAtTheStart) {
    const struct {
        const char* text;
        double number;
    } cases[] = {
        {"12abc", 12},       {"abc", 0}, {"44.1 KHz (CD)", 44.1}, {"45.6%", 45.6}, {"  -3 s", -3},
        {".5", 0.5},         {"+", 0},   {"1e3 frames", 1000},    {"2e", 2},       {"1e999", 0},
        {"\u0661\u0662", 0}, // only the digits 0 to 9 count
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromUtf8(c.text)), c.number) << c.text;
}

TEST(FormatSize, UnitsAndRounding) {
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {999, "999 bytes"},
        {1000, "0.98 KB"},
        {1023, "1.00 KB"},
        {999.0 * 1024, "999 KB"},
        {999.0 * 1024 + 1, "0.98 MB"},
        {100.0 * 1024, "100 KB"},
        {10.0 * 1024, "10.0 KB"},
        {10.0 * 1024 - 1, "10.00 KB"},
        {1.5 * 1024 * 1024, "1.50 MB"},
        {100.5 * 1024, "100 KB"}, // a half goes to the even neighbour
        {101.5 * 1024, "102 KB"},
        {3.0 * 1024 * 1024 * 1024 * 1024, "3.00 TB"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatSize(c.bytes).toStdString(), c.text) << c.bytes;
}

// 1500 * 1024^3 bytes is 1500/1024, or 1.4648, TB, which shows as "1,46 TB" with the German
// separator.
TEST(FormatSize, UsesLocaleDecimalSeparator) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatSize(1.5 * 1024 * 1024).toStdString(), "1,50 MB");
    EXPECT_EQ(FormatSize(1500.0 * 1024 * 1024 * 1024).toStdString(), "1,46 TB");
    // Restores the C locale for the tests that run after this one.
    QLocale::setDefault(QLocale::c());
}

// Hours do not wrap at 24: 360000 seconds reads as 100 hours.
TEST(TimeText, BothWays) {
    const struct {
        int seconds;
        const char* text;
    } cases[] = {{0, "0:00:00"}, {59, "0:00:59"}, {3725, "1:02:05"}, {360000, "100:00:00"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SecondsAsTimeString(c.seconds).toStdString(), c.text);
        EXPECT_EQ(TimeTextToSeconds(QString::fromLatin1(c.text)), c.seconds);
    }
    EXPECT_EQ(TimeTextToSeconds(""), 0);
    EXPECT_EQ(TimeTextToSeconds("1:30"), 5400); // a time of hours and minutes gets zero seconds
    EXPECT_EQ(TimeTextToSeconds("abc"), 0);
    // A part that is not a number makes the whole text 0.
    EXPECT_EQ(TimeTextToSeconds("1:x:3"), 0);
    // Fractional seconds are rounded, so 1.6 counts as 2.
    EXPECT_EQ(TimeTextToSeconds("0:00:01.6"), 2);
}

// The stripped name loses its last extension and then every other dot ("clip.part1.avi" gives
// "clippart1"), a name with no dot counts as its own extension, and only the parent folder merges
// a doubled slash.
TEST(PathPieces, Table) {
    const struct {
        const char* in;
        const char* ext;
        const char* stripped;
        const char* file;
        const char* parent;
    } cases[] = {
        {"/home/a/clip.avi", "avi", "/home/a/clip", "clip.avi", "/home/a/"},
        {"clip.part1.avi", "avi", "clippart1", "clip.part1.avi", ""},
        {"noext", "noext", "", "noext", ""},
        {"ends.", "", "ends", "ends.", ""},
        {"/home/a/", "/home/a/", "", "", "/home/a/"},
        {"/clip.avi", "avi", "/clip", "clip.avi", "/"},
        {"/home//a/clip.avi", "avi", "/home//a/clip", "clip.avi", "/home/a/"},
        {"rel/dir/x.mp4", "mp4", "rel/dir/x", "x.mp4", "rel/dir/"},
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        EXPECT_EQ(GetExtension(in).toStdString(), c.ext) << c.in;
        EXPECT_EQ(StripExtensionAndDots(in).toStdString(), c.stripped) << c.in;
        EXPECT_EQ(GetFileName(in).toStdString(), c.file) << c.in;
        EXPECT_EQ(GetParentFolder(in).toStdString(), c.parent) << c.in;
    }
}

TEST(FolderNames, ForbiddenCharacters) {
    // An empty name counts as valid, so callers that need a name must check for one themselves.
    EXPECT_TRUE(IsValidFolderName(""));
    EXPECT_TRUE(IsValidFolderName("My Clips ä"));
    for (const char* bad : {"a?", "a*", "a:b", "a>b", "a<b", "a|b", "a\\b", "a\"b", "a/b"})
        EXPECT_FALSE(IsValidFolderName(QString::fromLatin1(bad))) << bad;
}

TEST(NumbersOnly, KeyCodes) {
    // Accepted are 45 '-', 48 to 57 (the digits) and 8 (backspace); '.', 'a', space, '+' and 0 are
    // refused.
    for (int k : {45, 48, 53, 57, 8}) EXPECT_TRUE(IsNumbersOnlyKey(k)) << k;
    for (int k : {97, 46, 32, 43, 0}) EXPECT_FALSE(IsNumbersOnlyKey(k)) << k;
}
