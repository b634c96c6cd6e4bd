// Every item of the scenario lists that the conversion control receives has its meaning in
// the converter's tables, at the same position and under the same text.
#include "core/scenarios/FormatTable.h"
#include "core/scenarios/ValueLists.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace rb;

namespace {

template <typename Span> void expectSameItems(const QStringList& list, Span table, const char* name) {
    ASSERT_EQ(static_cast<qsizetype>(table.size()), list.size()) << name;
    for (qsizetype i = 0; i < list.size(); ++i)
        EXPECT_EQ(QString::fromUtf8(table[i].item), list[i]) << name << " position " << i + 1;
}

TEST(ValueListMapping, EveryListItemHasAnEntry) {
    expectSameItems(ConvertToList(), OutputFormats(), "ConvertTo");
    expectSameItems(VideoCodecList(), VideoCodecs(), "VideoCodec");
    expectSameItems(AudioCodecList(), AudioCodecs(), "AudioCodec");
    expectSameItems(VideoResolutionList(), Resolutions(), "VideoResolution");
    expectSameItems(VideoFPSList(), FrameRates(), "VideoFPS");
    expectSameItems(VideoAspectList(), Aspects(), "VideoAspect");
    // Positions as the control receives them: list position + 1; 0 and one past the end are none.
    EXPECT_EQ(OutputFormatAt(ListPosition(ConvertToList(), "WAV - Waveform Audio Format")),
              &OutputFormats()[12]);
    EXPECT_EQ(OutputFormatAt(0), nullptr);
    EXPECT_EQ(VideoCodecAt(VideoCodecList().size() + 1), nullptr);
}

TEST(ValueListMapping, EntriesAreComplete) {
    for (const auto& f : OutputFormats()) {
        SCOPED_TRACE(f.item);
        EXPECT_TRUE(f.muxer && *f.muxer);
        EXPECT_TRUE(f.audioDefaults[0]);
        EXPECT_EQ(f.audioOnly, f.videoDefaults[0] == nullptr);
    }
    for (const auto& c : VideoCodecs())
        EXPECT_EQ(c.choice == CodecChoice::Encoder, c.encoder != nullptr) << c.item;
    for (const auto& c : AudioCodecs())
        EXPECT_EQ(c.choice == CodecChoice::Encoder, c.encoder != nullptr) << c.item;
    // A resolution item's size is the one its text begins with; a letterbox's inner picture
    // is the one its text names.
    static const QRegularExpression size(R"(^(\d+)x(\d+))"), inner(R"([Ll]etterbox (\d+)x(\d+))");
    for (const auto& r : Resolutions()) {
        const QString item = QString::fromUtf8(r.item);
        SCOPED_TRACE(r.item);
        const auto m = size.match(item);
        if (!m.hasMatch()) {
            EXPECT_TRUE(r.kind == ResolutionEntry::Default || r.kind == ResolutionEntry::Same);
            continue;
        }
        EXPECT_EQ(r.width, m.captured(1).toInt());
        EXPECT_EQ(r.height, m.captured(2).toInt());
        const auto l = inner.match(item);
        EXPECT_EQ(r.kind == ResolutionEntry::Letterbox, l.hasMatch());
        EXPECT_EQ(r.innerWidth, l.hasMatch() ? l.captured(1).toInt() : r.width);
        EXPECT_EQ(r.innerHeight, l.hasMatch() ? l.captured(2).toInt() : r.height);
    }
    // A frame-rate item that names a rate carries it.
    static const QRegularExpression fps(R"(^([\d.]+) fps)");
    for (const auto& f : FrameRates()) {
        const auto m = fps.match(QString::fromUtf8(f.item));
        if (m.hasMatch()) {
            EXPECT_NEAR(double(f.num) / f.den, m.captured(1).toDouble(), 0.01) << f.item;
        }
    }
}

} // namespace
