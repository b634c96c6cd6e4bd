/*
 * Writes and reads the text of a join list. Each line holds the tag, the version, then key=value
 * fields, with the path percent-encoded so that it contains no whitespace. JoinEntryLine makes one
 * such line. ParseJoinList checks every non-empty line and fills the entries, clearing them on any
 * error. ReadJoinList reads a whole file up to a size cap and passes it to ParseJoinList.
 */
#include "JoinList.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace rb::media {

namespace {

constexpr const char* kTag = "reelbatch-join";
constexpr const char* kVersion = "1";
// A join list of more lines than this is not one the joiner made.
constexpr size_t kMaxEntries = 100000;
// 64 << 20 is 67,108,864 bytes.
constexpr std::streamsize kMaxBytes = 64 << 20;

// Only these bytes stay literal. Spaces and '%' are always escaped, so a path never splits a field
// and every '%' begins an escape.
bool plain(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '_' || c == '-';
}

// Each other byte becomes '%' and two uppercase hex digits, e.g. a space (0x20) becomes "%20".
std::string encode(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (plain(c)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Both hex cases are accepted. A '%' with fewer than two characters after it fails, e.g. "%4" at
// the end of the text.
bool decode(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out->push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(char(hi * 16 + lo));
        i += 2;
    }
    return true;
}

// 17 significant digits let a double round-trip exactly through strtod.
std::string number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

bool readNumber(const std::string& text, double* v) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    *v = std::strtod(text.c_str(), &end);
    // The whole text must be a number, with no range error, from 0 up to below 1e9. Negative
    // values, NaN and infinity fail the range test.
    return errno == 0 && end && *end == '\0' && *v >= 0 && *v < 1e9;
}

} // namespace

std::string JoinEntryLine(const JoinEntry& e) {
    return std::string(kTag) + " " + kVersion + " start=" + number(e.startSeconds) +
           " length=" + number(e.lengthSeconds) + " as-one=" + (e.asOne ? "1" : "0") +
           " path=" + encode(e.path) + "\n";
}

// The line number counts blank lines too, so errors name the file's real line.
bool ParseJoinList(const std::string& text, std::vector<JoinEntry>* entries, std::string* error) {
    entries->clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Clearing the entries means a failure never leaves a partial list.
    auto bad = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        entries->clear();
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::string tag, version;
        // A missing version leaves the string empty, which then fails the version check.
        fields >> tag >> version;
        if (tag != kTag) return bad("not a joined item");
        if (version != kVersion) return bad("a joined item of another version (" + version + ")");
        JoinEntry e;
        bool hasPath = false;
        std::string field;
        while (fields >> field) {
            const size_t eq = field.find('=');
            if (eq == std::string::npos) return bad("\"" + field + "\" is not a value");
            const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
            if (key == "start") {
                if (!readNumber(value, &e.startSeconds)) return bad("the start is not a number");
            } else if (key == "length") {
                if (!readNumber(value, &e.lengthSeconds)) return bad("the length is not a number");
            } else if (key == "as-one") {
                // Any value other than "1" reads as false.
                e.asOne = value == "1";
            } else if (key == "path") {
                if (!decode(value, &e.path) || e.path.empty()) return bad("the file's name cannot be read");
                hasPath = true;
            } // a value of a later version is passed over
        }
        if (!hasPath) return bad("no file is named");
        // Checked before the push, so at most kMaxEntries items are kept.
        if (entries->size() >= kMaxEntries) return bad("too many items");
        entries->push_back(std::move(e));
    }
    if (entries->empty()) {
        *error = "no item to join";
        return false;
    }
    return true;
}

bool ReadJoinList(const std::string& file, std::vector<JoinEntry>* entries, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = std::strerror(errno);
        return false;
    }
    std::string text;
    char buf[65536];
    // The file is read in 64 KiB chunks, and gcount keeps the final partial chunk. The size is
    // checked after each append, so reading stops soon after passing the cap.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, size_t(in.gcount()));
        if (std::streamsize(text.size()) > kMaxBytes) {
            *error = "the list of joined items is too large";
            return false;
        }
    }
    // bad() separates a read error from a normal end of file, which also ends the loop.
    if (in.bad()) {
        *error = "the list of joined items cannot be read";
        return false;
    }
    return ParseJoinList(text, entries, error);
}

} // namespace rb::media
