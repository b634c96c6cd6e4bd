#pragma once
// What a batch passes to the conversion control from the current scenario.
#include "core/text/TextHelpers.h"

#include <QString>
#include <functional>
#include <optional>

namespace rb {

struct ControlSettings {
    // Positions + 1 in the scenario's lists.
    int OutputFormat = 1;
    int VideoCodec = 1;
    int VideoResolution = 1;
    int VideoRatePreset = 1;
    int VideoAspect = 1;
    int FpsPreset = 1;
    int AudioCodec = 1;
    int AudioRatePreset = 1;
    // The channels list position itself: 0 default, 1 mono, 2 stereo.
    int AudioChannels = 0;
    // The leading number of the sample item (44 for "44.1 KHz (CD)"), then the typed rate.
    int AudioSampleRate = 0;
    // The scenario's numbers, present only when they are not "-1".
    std::optional<int> VideoBitrate, VideoMinRate, VideoMaxRate, VideoBufferSize, QMin, QMax, AudioBitrate,
        TypedSampleRate;
    std::optional<double> FpsValue;
    // The joiner's bridges: each conversion of the stage writes a bridge file, a line naming
    // its item's file and range.
    bool Bridge = false;
    // With bridges: the parts of one recording among the items are read as one.
    bool JoinAsOne = false;
    // The joiner's last conversion: its source is bridges appended one after another, whose
    // items are decoded in turn and encoded once.
    bool JoinedSource = false;
};

// Reads the settings from a scenario through `value(element)` (the 24 element names).
ControlSettings ControlSettingsFromScenario(const std::function<QString(const QString&)>& value);

// Rounds to the nearest whole number, halves to the even one.
int RoundHalfEven(double v);

} // namespace rb
