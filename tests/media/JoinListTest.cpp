// The joiner's bridge lines, appended and read back, and the rule that tells the parts of one
// recording.
#include "media/join/JoinList.h"
#include "media/join/JoinSource.h"

#include <gtest/gtest.h>

using namespace rb::media;

// Each entry is written with JoinEntryLine and all are parsed back together. Every field must
// return exactly. Starts 0, 1.5, … 10.5 are exact in binary, while the 0.1 length of entry 2 is
// not, so the text must keep enough digits. asOne alternates with i % 2.
TEST(JoinList, AppendedLinesReadBackWhateverTheNames) {
    const std::string names[] = {
        "/videos/clip.avi",
        "/videos/Holiday Trip.MOV",
        "/v/a%20b%.mp4",                 // already looks encoded
        "/v/line\nbreak\r.mkv",          // a line break inside a name
        "/v/<item>&\"quoted\"'.avi",     // markup of other list files
        "/v/d\xC3\xA9j\xC3\xA0 vu.mp4",  // UTF-8
        "/v/" + std::string(255, 'n'),   // a name as long as a folder entry can be
        "/v/ reelbatch-join 1 path=/x ", // the line's own words
    };
    std::string appended;
    std::vector<JoinEntry> written;
    for (size_t i = 0; i < std::size(names); ++i) {
        JoinEntry e;
        e.path = names[i];
        e.startSeconds = i * 1.5;
        e.lengthSeconds = i == 2 ? 0.1 : 0;
        e.asOne = i % 2;
        written.push_back(e);
        // The lines are appended with nothing between them, so each line has to end itself.
        appended += JoinEntryLine(e);
    }
    std::vector<JoinEntry> read;
    std::string error;
    ASSERT_TRUE(ParseJoinList(appended, &read, &error)) << error;
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].path, written[i].path);
        EXPECT_EQ(read[i].startSeconds, written[i].startSeconds);
        EXPECT_EQ(read[i].lengthSeconds, written[i].lengthSeconds);
        EXPECT_EQ(read[i].asOne, written[i].asOne);
    }
}

// Each broken text must be refused with exactly this message, with lines counted from 1. Examples
// are a negative start, a length of 1e400 that overflows a double, an escape cut short ("%2"), an
// empty name, and a word without '='.
TEST(JoinList, WhatIsNotAListIsRefusedWithItsLine) {
    const std::string good = "reelbatch-join 1 start=0 length=0 as-one=0 path=/a.avi\n";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "no item to join"},
        {"\x01MPEG garbage", "line 1: not a joined item"},
        {good + "reelbatch-join 2 path=/b.avi\n", "line 2: a joined item of another version (2)"},
        {good + "reelbatch-join 1 start=-1 path=/b.avi\n", "line 2: the start is not a number"},
        {good + "reelbatch-join 1 length=1e400 path=/b.avi\n", "line 2: the length is not a number"},
        {good + "reelbatch-join 1 path=/b%2.avi\n", "line 2: the file's name cannot be read"},
        {good + "reelbatch-join 1 path=\n", "line 2: the file's name cannot be read"},
        {good + "reelbatch-join 1 start=1\n", "line 2: no file is named"},
        {good + "reelbatch-join 1 loose\n", "line 2: \"loose\" is not a value"},
    };
    for (const auto& c : cases) {
        std::vector<JoinEntry> read;
        std::string error;
        EXPECT_FALSE(ParseJoinList(c.text, &read, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(read.empty());
    }
}

TEST(JoinList, PartsOfOneRecordingAreToldFromTheirStreams) {
    // a6 differs from a only in its last field, 6 instead of 2.
    const PartInfo::Stream v{0, 2, 720, 576, 0, 0}, a{1, 86016, 0, 0, 48000, 2}, a6{1, 86016, 0, 0, 48000, 6};
    auto part = [](const char* format, std::vector<PartInfo::Stream> streams, double start, double end) {
        PartInfo p;
        p.format = format;
        p.streams = std::move(streams);
        p.start = start;
        p.end = end;
        return p;
    };
    // first ends at 2.9. A next part starting at 2.23 continues it, while 9.0 gives a jump of 9.0
    // - 2.9 = 6.10 s and 0.5 gives -2.40 s.
    const PartInfo first = part("mpeg", {v, a}, 0.5, 2.9);
    PartInfo ranged = part("mpeg", {v, a}, 2.2, 4.8);
    ranged.hasRange = true;
    // Asking joins across a time jump and between MP4 files. It does not join different streams, a
    // different container or a part with a range.
    const struct {
        const char* what;
        PartInfo previous, next;
        bool asked;
        bool continues;
        std::string why;
    } cases[] = {
        {"the sound cut a little before the picture", first, part("mpeg", {v, a}, 2.23, 4.86), false, true,
         ""},
        {"a transport stream going on", part("mpegts", {v, a}, 1.4, 3.4), part("mpegts", {v, a}, 3.3, 5.4),
         false, true, ""},
        {"a gap in the times", first, part("mpeg", {v, a}, 9.0, 11.0), false, false,
         "its time jumps by 6.10 s"},
        {"times that start again", first, part("mpeg", {v, a}, 0.5, 2.9), false, false,
         "its time jumps by -2.40 s"},
        {"times that start again, asked for", first, part("mpeg", {v, a}, 0.5, 2.9), true, true, ""},
        {"another sound", first, part("mpeg", {v, a6}, 2.2, 4.8), false, false, "its streams differ"},
        {"another sound, asked for", first, part("mpeg", {v, a6}, 2.2, 4.8), true, false,
         "its streams differ"},
        {"another container", first, part("mpegts", {v, a}, 2.2, 4.8), true, false,
         "it is another kind of file"},
        {"two MP4 files", part("mov,mp4,m4a,3gp,3g2,mj2", {v, a}, 0, 2),
         part("mov,mp4,m4a,3gp,3g2,mj2", {v, a}, 0, 2), false, false, ""},
        {"two MP4 files, asked for", part("mov,mp4,m4a,3gp,3g2,mj2", {v, a}, 0, 2),
         part("mov,mp4,m4a,3gp,3g2,mj2", {v, a}, 0, 2), true, true, ""},
        {"an item with a range", first, ranged, true, false, ""},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(ContinuesRecording(c.previous, c.next, c.asked, &why), c.continues) << c.what;
        // why is checked in every case, so it must stay empty whenever the parts continue or no
        // reason is given.
        EXPECT_EQ(why, c.why) << c.what;
    }
}
