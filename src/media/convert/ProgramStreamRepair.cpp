#include "ProgramStreamRepair.h"

extern "C" {
#include <libavcodec/ac3_parser.h>
}

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rb::media {

namespace {

constexpr int kAc3HeaderBytes = 7; // what a reader needs to know a frame's size
constexpr int kMaxStuffing = 16;   // MPEG-1 packet headers hold at most 16 stuffing bytes

struct Pes {
    size_t headerStart = 0; // the first byte after the packet length
    size_t end = 0;
    int stuffing = 0;
    size_t stdAt = 0;       // the two buffer-size bytes, 0 when absent
    size_t stampAt = 0;     // the time stamp bytes, 0 when absent
    int stampBytes = 0;     // 5 (PTS) or 10 (PTS and DTS)
    size_t substreamAt = 0; // the private stream's substream number
};

// Reads the header of a private stream 1 packet in MPEG-1 syntax; false for MPEG-2 syntax
// or a header that does not parse.
bool parsePes(const uint8_t* d, size_t start, size_t end, Pes* p) {
    size_t j = start;
    p->headerStart = start;
    p->end = end;
    while (j < end && d[j] == 0xff && p->stuffing <= kMaxStuffing) {
        ++j;
        ++p->stuffing;
    }
    if (j >= end) return false;
    if ((d[j] & 0xc0) == 0x40) {
        p->stdAt = j;
        j += 2;
    }
    if (j >= end) return false;
    if ((d[j] & 0xf0) == 0x20 || (d[j] & 0xf0) == 0x30) {
        p->stampAt = j;
        p->stampBytes = (d[j] & 0xf0) == 0x20 ? 5 : 10;
        j += size_t(p->stampBytes);
    } else if (d[j] == 0x0f) {
        ++j;
    } else {
        return false;
    }
    if (j + 4 > end) return false;
    p->substreamAt = j;
    return true;
}

// Turns the time stamp into stuffing; the packet keeps its length.
bool dropStamp(uint8_t* d, const Pes& p) {
    const int stuffing = p.stuffing + p.stampBytes - 1;
    if (stuffing > kMaxStuffing) return false;
    uint8_t std[2] = {};
    if (p.stdAt) std::memcpy(std, d + p.stdAt, 2);
    size_t j = p.headerStart;
    std::memset(d + j, 0xff, size_t(stuffing));
    j += size_t(stuffing);
    if (p.stdAt) {
        std::memcpy(d + j, std, 2);
        j += 2;
    }
    d[j] = 0x0f; // no time stamp
    return true;
}

struct Mapping {
    int fd = -1;
    void* data = MAP_FAILED;
    size_t size = 0;
    ~Mapping() {
        if (data != MAP_FAILED) ::munmap(data, size);
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

int DropMisleadingAc3Timestamps(const std::string& path, std::string* error) {
    auto fail = [error] {
        if (error) *error = std::strerror(errno);
        return -1;
    };
    Mapping m;
    m.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (m.fd < 0) return fail();
    struct stat st {};
    if (::fstat(m.fd, &st) != 0) return fail();
    m.size = size_t(st.st_size);
    if (m.size < 16) return 0;
    m.data = ::mmap(nullptr, m.size, PROT_READ | PROT_WRITE, MAP_SHARED, m.fd, 0);
    if (m.data == MAP_FAILED) return fail();
    auto* d = static_cast<uint8_t*>(m.data);
    const size_t n = m.size;

    std::map<int, bool> headerCut; // per AC-3 substream: its last frame's header runs into the next packet
    int dropped = 0;
    size_t i = 0;
    while (i + 6 <= n) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1) { // not at a start code: find the next one
            ++i;
            continue;
        }
        const uint8_t code = d[i + 3];
        if (code == 0xb9) break; // the end code
        if (code == 0xba) {      // pack header: 12 bytes in MPEG-1, 14 and stuffing in MPEG-2
            if (i + 14 > n) break;
            i += (d[i + 4] & 0xf0) == 0x20 ? 12 : 14 + (d[i + 13] & 7);
            continue;
        }
        if (code < 0xbb) {
            ++i;
            continue;
        }
        const size_t end = i + 6 + ((size_t(d[i + 4]) << 8) | d[i + 5]);
        if (end > n) break;
        Pes p;
        if (code == 0xbd && parsePes(d, i + 6, end, &p) && d[p.substreamAt] >= 0x80 &&
            d[p.substreamAt] <= 0x87) {
            const int sub = d[p.substreamAt];
            const int frames = d[p.substreamAt + 1];
            const int firstFrame = (d[p.substreamAt + 2] << 8) | d[p.substreamAt + 3];
            const size_t payload = p.substreamAt + 4;
            if (headerCut[sub] && p.stampAt && dropStamp(d, p)) ++dropped;
            headerCut[sub] = false;
            if (frames > 0 && firstFrame > 0) {
                size_t at = payload + size_t(firstFrame) - 1;
                bool known = at < end;
                for (int k = 0; known && k + 1 < frames; ++k) {
                    uint8_t bsid = 0;
                    uint16_t size = 0;
                    known = av_ac3_parse_header(d + at, end - at, &bsid, &size) == 0 && size > 0;
                    at += size;
                    known = known && at < end;
                }
                if (known) headerCut[sub] = end - at < kAc3HeaderBytes;
            }
        }
        i = end;
    }
    if (dropped > 0 && ::msync(m.data, m.size, MS_SYNC) != 0) return fail();
    return dropped;
}

} // namespace rb::media
