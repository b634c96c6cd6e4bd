// The part of the source a conversion takes: its times, its filters, its cuts at key frames
// and which packets of a copied stream go in.
#include "media/convert/SourceRange.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace rb::media;

namespace {

std::string Text(std::vector<FilterStep> steps) {
    FilterChain chain;
    chain.Add(std::move(steps));
    return FilterDescription(std::move(chain)).Text();
}

TEST(SourceRange, TimesOfTheFileAndLength) {
    const double none = SourceRange::kNoEnd;
    const struct {
        double sourceStart, duration, start, length;
        double rangeStart, rangeEnd, seconds;
    } cases[] = {
        {0, 10, 0, 0, 0, none, 10},    // the whole file
        {0, 10, 2, 3, 2, 5, 3},        // a part of it
        {0, 10, 8, 5, 8, 13, 2},       // past the end: as much as there is
        {1.4, 10, 2, 0, 3.4, none, 8}, // a file whose first packet comes late
        {0, 0, 2, 3, 2, 5, 3},         // no stated duration
        {0, 0, 2, 0, 2, none, 0},      // ... and no length: not known
    };
    for (const auto& c : cases) {
        const SourceRange r(c.sourceStart, c.duration, c.start, c.length);
        SCOPED_TRACE(testing::Message()
                     << c.start << "+" << c.length << " of " << c.duration << " from " << c.sourceStart);
        EXPECT_DOUBLE_EQ(r.Start(), c.rangeStart);
        EXPECT_EQ(r.HasEnd(), c.rangeEnd != none);
        EXPECT_DOUBLE_EQ(r.End(), c.rangeEnd);
        EXPECT_DOUBLE_EQ(r.Seconds(), c.seconds);
        EXPECT_FALSE(r.AtKeyFrames());
    }
}

TEST(SourceRange, FiltersCutTheRangeAndStartItsTimeAtZero) {
    EXPECT_EQ(Text(SourceRange(0, 10, 0, 0).Filters(true)), "[in]setpts=expr=PTS-0.000000/TB[out]");
    EXPECT_EQ(Text(SourceRange(1.4, 10, 0, 0).Filters(false)), "[in]asetpts=expr=PTS-1.400000/TB[out]");
    EXPECT_EQ(Text(SourceRange(0, 10, 2, 3).Filters(true)),
              "[in]trim=start=2.000000:end=5.000000,setpts=expr=PTS-2.000000/TB[out]");
    EXPECT_EQ(Text(SourceRange(0, 10, 2, 0).Filters(false)),
              "[in]atrim=start=2.000000,asetpts=expr=PTS-2.000000/TB[out]");
    EXPECT_EQ(Text(SourceRange(0, 10, 0, 3).Filters(true)),
              "[in]trim=start=0.000000:end=3.000000,setpts=expr=PTS-0.000000/TB[out]");

    const SourceRange r(0, 10, 2, 3);
    EXPECT_FALSE(r.PastEnd(4.999));
    EXPECT_TRUE(r.PastEnd(5));
    EXPECT_FALSE(SourceRange(0, 10, 2, 0).PastEnd(1e9));
}

// A picture stream of a file in memory whose index holds key frames every two seconds and
// other frames between, in milliseconds.
struct IndexedPicture {
    AVFormatContext* file = avformat_alloc_context();
    AVStream* stream = nullptr;

    explicit IndexedPicture(bool indexed) {
        stream = avformat_new_stream(file, nullptr);
        stream->time_base = {1, 1000};
        if (!indexed) return;
        for (int64_t ms = 0; ms < 10000; ms += 500)
            av_add_index_entry(stream, ms * 100, ms, 100, 0, ms % 2000 == 0 ? AVINDEX_KEYFRAME : 0);
    }
    ~IndexedPicture() { avformat_free_context(file); }
};

TEST(SourceRange, CutsAtKeyFramesMoveToTheKeyFramesBefore) {
    const double none = SourceRange::kNoEnd;
    const struct {
        bool indexed;
        double sourceStart, start, length;
        double rangeStart, rangeEnd, seconds;
    } cases[] = {
        {true, 0, 3, 2.5, 2, 4, 2},       // both ends move back
        {true, 0, 4, 2, 4, 6, 2},         // on key frames already
        {true, 0, 4, 0, 4, none, 6},      // to the end of the file
        {true, 0, 0, 3.5, 0, 2, 2},       // from the start
        {true, 0, 1, 0.5, 0, 0, 0},       // both ends before the same key frame: nothing
        {true, 0.5, 0.5, 1, 0.5, 2, 1.5}, // never before the file's start
        {false, 0, 3, 2.5, 3, 5.5, 2.5},  // no index to tell: the times stay
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.start << "+" << c.length << (c.indexed ? "" : " without an index"));
        IndexedPicture picture(c.indexed);
        SourceRange r(c.sourceStart, 10, c.start, c.length);
        r.CutAtKeyFrames(picture.stream);
        EXPECT_TRUE(r.AtKeyFrames());
        EXPECT_DOUBLE_EQ(r.Start(), c.rangeStart);
        EXPECT_DOUBLE_EQ(r.End(), c.rangeEnd);
        EXPECT_DOUBLE_EQ(r.Seconds(), c.seconds);
    }
    SourceRange r(0, 10, 3, 2.5);
    r.CutAtKeyFrames(nullptr); // no copied picture: the range stays
    EXPECT_FALSE(r.AtKeyFrames());
    EXPECT_DOUBLE_EQ(r.Start(), 3);
}

TEST(SourceRange, CopiedPacketsStartAndEndWithTheRange) {
    using C = SourceRange::Copied;
    IndexedPicture picture(true);
    SourceRange plain(0, 10, 2, 3);    // 2 to 5
    SourceRange atKeys(0, 10, 2.5, 2); // moved to 2 .. 4
    atKeys.CutAtKeyFrames(picture.stream);
    const SourceRange fromStart(0, 10, 0, 3);
    const struct {
        const char* what;
        const SourceRange& range;
        bool started, video, key;
        double at, length; // seconds
        C copied;
        bool startedAfter;
    } cases[] = {
        {"a picture waits for a key frame", plain, false, true, false, 2.5, 0.04, C::Skip, false},
        {"then begins at the first it meets", plain, false, true, true, 1, 0.04, C::Take, true},
        {"sound that ends by the start", plain, false, false, false, 1.95, 0.05, C::Skip, false},
        {"sound that reaches past the start", plain, false, false, false, 1.98, 0.05, C::Take, true},
        {"once begun, any picture", plain, true, true, false, 3, 0.04, C::Take, true},
        {"just before the end", plain, true, false, false, 4.999, 0.021, C::Take, true},
        {"at the end", plain, true, false, false, 5, 0.021, C::End, true},
        {"no start asked: from the first packet", fromStart, false, true, false, 0, 0.04, C::Take, false},
        {"at key frames: not one before the range's", atKeys, false, true, true, 0, 0.04, C::Skip, false},
        {"at key frames: the range's own", atKeys, false, true, true, 2, 0.04, C::Take, true},
        {"at key frames: the next range's first", atKeys, true, true, true, 3.9995, 0.04, C::End, true},
        {"at key frames: a picture before it", atKeys, true, true, false, 3.9995, 0.04, C::Take, true},
        {"at key frames: the sound", atKeys, true, false, false, 3.9995, 0.04, C::Take, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AVPacket* pkt = av_packet_alloc();
        pkt->pts = pkt->dts = std::llround(c.at * 100000);
        pkt->duration = std::llround(c.length * 100000);
        pkt->flags = c.key ? AV_PKT_FLAG_KEY : 0;
        bool started = c.started;
        EXPECT_EQ(c.range.ForCopy(pkt, {1, 100000}, c.video, &started), c.copied);
        EXPECT_EQ(started, c.startedAfter);
        av_packet_free(&pkt);
    }
}

} // namespace
