#pragma once
// The numbers the conversion control derives from a preset item. Bitrates in kbit/s;
// -1 means "not set". Positions are the control's: item position + 1.

namespace rb {

struct VideoRateValues {
    int bitrate = -1;
    int minRate = -1;
    int maxRate = -1;
    int bufferSize = -1;
    int qMin = -1;
    int qMax = -1;
};

VideoRateValues VideoRatePresetValues(int position);
int AudioRatePresetValue(int position);
int AudioSamplePresetValue(int position);

} // namespace rb
