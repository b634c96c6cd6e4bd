/*
 * Turns the selected item of a video rate, audio rate or sample list into numbers. Video rate
 * items are read from their text, by pattern or by quality name; audio rate items are read by
 * their leading number; sample items come from a fixed table, by position alone.
 */
#include "Presets.h"

#include "ValueLists.h"

#include <QRegularExpression>

namespace rb {

VideoRateValues VideoRatePresetValues(int position) {
    VideoRateValues v;
    const QStringList& list = VideoRateList();
    // Position 0 (no item) or a position past the list leaves every value at -1.
    if (position < 1 || position > list.size()) return v;
    const QString item = list[position - 1];
    static const QRegularExpression avgMax(QStringLiteral(R"(^Avg/Max (\d+)/(\d+) kbps)"));
    static const QRegularExpression plain(QStringLiteral(R"(^(\d+) kbps$)"));
    if (const auto m = avgMax.match(item); m.hasMatch()) {
        v.bitrate = m.captured(1).toInt();
        // "Avg/Max 1000/2000 kbps" gives bitrate 1000, and maxRate and bufferSize 2000; minRate is
        // never set here.
        v.maxRate = v.bufferSize = m.captured(2).toInt();
    } else if (const auto p = plain.match(item); p.hasMatch()) {
        v.bitrate = p.captured(1).toInt();
    } else if (item == QLatin1String("Insane Quality")) {
        v.qMin = 2;
        v.qMax = 3;
    } else if (item == QLatin1String("Medium Quality")) {
        v.qMin = 4;
        v.qMax = 10;
    } else if (item == QLatin1String("High Quality")) {
        v.qMin = 2;
        v.qMax = 5;
    }
    return v;
}

int AudioRatePresetValue(int position) {
    const QStringList& list = AudioRateList();
    // Position 1 is never parsed and gives -1, as does any item that is not a number followed by
    // "kbps".
    if (position < 2 || position > list.size()) return -1;
    static const QRegularExpression num(QStringLiteral(R"(^(\d+)\s+kbps$)"));
    const auto m = num.match(list[position - 1]);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

int AudioSamplePresetValue(int position) {
    static const int rates[] = {-1, 8000, 11025, 22050, 24000, 44100, 48000};
    if (position < 1 || position > 7) return -1;
    return rates[position - 1];
}

} // namespace rb
