#pragma once
// Inside rb_media only, and free of libav's types: the joiner's bridge of an item, and the
// joined bridges. A bridge names its item's file and range in one line of text, so bridges
// appended byte for byte make a list of the items in order, which the last conversion reads
// and encodes once, straight from the items' own files.
//
//     reelbatch-join 1 start=0 length=0 as-one=0 path=/videos/Holiday%20Trip.avi
//
// The path is written with every byte outside letters, digits and "/._-" as %XX, so a name
// with blanks, line breaks or any other byte stays one field of one line.
#include "media/av/MediaInternal.h"

#include <string>
#include <vector>

namespace rb::media {

struct JoinEntry {
    std::string path;
    double startSeconds = 0;  // from the start of the file
    double lengthSeconds = 0; // 0: to the end
    // The user asked for the parts of one recording to be read as one.
    bool asOne = false;

    bool HasRange() const { return startSeconds > 0 || lengthSeconds > 0; }
};

// The entry's line, ended by a line feed.
std::string JoinEntryLine(const JoinEntry& entry);

// Reads the lines of `text`; false with `error` ("line 3: ...") when a line is not an entry.
bool ParseJoinList(const std::string& text, std::vector<JoinEntry>* entries, std::string* error);

// Reads the file's lines; false with `error` when it cannot be read or is not a list.
bool ReadJoinList(const std::string& file, std::vector<JoinEntry>* entries, std::string* error);

} // namespace rb::media
