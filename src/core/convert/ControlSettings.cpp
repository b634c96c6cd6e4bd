/*
 * Turns a scenario's texts, read through the caller's lookup, into the control's settings. List
 * items become positions counted from 1, numbers are rounded half to even, and a number given as
 * "-1" or blank stays unset.
 */
#include "ControlSettings.h"

#include "core/scenarios/ValueLists.h"

#include <cmath>

namespace rb {

int RoundHalfEven(double v) {
    if (!std::isfinite(v) || std::fabs(v) > 2147483647.0) return 0;
    // NaN, infinities and values past the int range give 0 on the line above. Otherwise nearbyint,
    // in the default rounding mode, sends 2.5 to 2 and 3.5 to 4.
    return static_cast<int>(std::nearbyint(v));
}

ControlSettings ControlSettingsFromScenario(const std::function<QString(const QString&)>& value) {
    ControlSettings s;
    auto pos = [&](const char* element, const QStringList& list) {
        const int p = ListPosition(list, value(QString::fromLatin1(element)));
        // An item the list lacks (position 0 or less) falls back to the first one.
        return p > 0 ? p : 1;
    };
    s.OutputFormat = pos("ConvertTo", ConvertToList());
    s.VideoCodec = pos("VideoCodec", VideoCodecList());
    s.VideoResolution = pos("VideoResolution", VideoResolutionList());
    s.VideoRatePreset = pos("VideoRate", VideoRateList());
    s.VideoAspect = pos("VideoAspect", VideoAspectList());
    s.FpsPreset = pos("VideoFPS", VideoFPSList());
    s.AudioCodec = pos("AudioCodec", AudioCodecList());
    s.AudioRatePreset = pos("AudioRate", AudioRateList());
    s.AudioSampleRate = RoundHalfEven(LeadingNumber(value(QStringLiteral("AudioSample"))));
    // Positions start at 1, so a channels item the list lacks comes out as 0, the source's
    // channels.
    s.AudioChannels = pos("AudioChannels", AudioChannelsList()) - 1;
    auto number = [&](const char* element) -> std::optional<int> {
        const QString t = value(QString::fromLatin1(element));
        // Only the exact text "-1" or a blank value means unset; any other text goes through
        // LeadingNumber and is rounded.
        if (t == QLatin1String("-1") || t.trimmed().isEmpty()) return std::nullopt;
        return RoundHalfEven(LeadingNumber(t));
    };
    s.VideoBitrate = number("VideoBitrate");
    s.VideoMinRate = number("VideoMinRate");
    s.VideoMaxRate = number("VideoMaxRate");
    s.VideoBufferSize = number("VideoBufferSize");
    s.QMin = number("VideoQMin");
    s.QMax = number("VideoQMax");
    const QString fps = value(QStringLiteral("VideoFPSx"));
    // The manual frame rate is kept as LeadingNumber gives it, without rounding.
    if (fps != QLatin1String("-1") && !fps.trimmed().isEmpty()) s.FpsValue = LeadingNumber(fps);
    s.AudioBitrate = number("AudioBitrate");
    s.TypedSampleRate = number("txtAudioSample");
    return s;
}

} // namespace rb
