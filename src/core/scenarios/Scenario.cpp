/*
 * Keeps one static table that ties each of the 24 scenario fields to its element name, kind,
 * editor caption, control name, start-up value and Scenario member. Lookups by element name walk
 * this table. The member pointer a lookup yields is how Scenario::field reaches the matching
 * QString in a given record. WindowDefaultScenario fills a record from the table's start-up
 * values.
 */
#include "Scenario.h"

namespace rb {

const std::array<ScenarioField, ScenarioFieldCount>& ScenarioFields() {
    using K = FieldKind;
    using S = Scenario;
    // Entry order is file order: ScenarioFileBytes writes the fields in it and
    // ScenarioModel::setScenario applies them in it, so moving an entry changes both. A new field
    // needs ScenarioFieldCount raised as well.
    static const std::array<ScenarioField, ScenarioFieldCount> fields{{
        {"Prefix", K::List, "File Name:", "cboPrefix", "[file_name].[convert_extension]", &S::Prefix},
        {"ConvertTo", K::List, "Destination Format:", "cboConvertTo", "AVI - Audio-Video Interleave",
         &S::ConvertTo},
        {"VideoCodec", K::List, "Video Codec:", "cboVideoCodec", "As Default", &S::VideoCodec},
        {"VideoResolution", K::List, "Video Resolution:", "cboVideoResolution", "As Default",
         &S::VideoResolution},
        {"ManualRes", K::Check, "Manual", "chkManualRes", "1", &S::ManualRes},
        {"ManualResX", K::Number, "X:", "txtManualResX", "-1", &S::ManualResX},
        {"ManualResY", K::Number, "Y:", "txtManualResY", "-1", &S::ManualResY},
        {"VideoRate", K::List, "Video Rate:", "cboVideoRate", "As Default", &S::VideoRate},
        {"VideoAspect", K::List, "Video Aspect:", "cboVideoAspect", "As Default", &S::VideoAspect},
        {"VideoFPS", K::List, "Video FPS:", "cboVideoFPS", "As Default", &S::VideoFPS},
        {"VideoBitrate", K::Number, "Bitrate:", "txtVideoBitrate", "-1", &S::VideoBitrate},
        {"VideoMinRate", K::Number, "Minrate:", "txtVideoMinRate", "-1", &S::VideoMinRate},
        {"VideoMaxRate", K::Number, "Maxrate:", "txtVideoMaxRate", "-1", &S::VideoMaxRate},
        {"VideoBufferSize", K::Number, "Buffer:", "txtVideoBufferSize", "-1", &S::VideoBufferSize},
        {"VideoQMin", K::Number, "qMin:", "txtVideoQMin", "-1", &S::VideoQMin},
        {"VideoQMax", K::Number, "qMax:", "txtVideoQMax", "-1", &S::VideoQMax},
        {"VideoFPSx", K::Number, "FPS:", "txtVideoFPSx", "-1", &S::VideoFPSx},
        {"AudioCodec", K::List, "Audio Codec:", "cboAudioCodec", "As Default", &S::AudioCodec},
        {"AudioRate", K::List, "Audio Rate:", "cboAudioRate", "As Default", &S::AudioRate},
        {"AudioBitrate", K::Number, "Bitrate:", "txtAudioBitrate", "-1", &S::AudioBitrate},
        {"AudioSample", K::List, "Audio Sample:", "cboAudioSample", "As Default", &S::AudioSample},
        {"txtAudioSample", K::Number, "Sample:", "txtAudioSample", "-1", &S::txtAudioSample},
        {"AudioChannels", K::List, "Audio Channels:", "cboAudioChannels", "As Default", &S::AudioChannels},
        {"AudioProfile", K::List, "AAC Profile:", "cboAudioProfile", "As Default", &S::AudioProfile},
    }};
    return fields;
}

// Linear scan with an exact, case-sensitive match on the element name; for example "videocodec"
// finds nothing.
const ScenarioField* FindScenarioField(const QString& element) {
    for (const ScenarioField& f : ScenarioFields())
        if (element == QLatin1String(f.element)) return &f;
    return nullptr;
}

QString* Scenario::field(const QString& element) {
    const ScenarioField* f = FindScenarioField(element);
    // Applying the member pointer to this gives the address of that field inside this record, so
    // the pointer is only usable while the record lives.
    return f ? &(this->*(f->member)) : nullptr;
}

const QString* Scenario::field(const QString& element) const {
    const ScenarioField* f = FindScenarioField(element);
    return f ? &(this->*(f->member)) : nullptr;
}

QString Scenario::value(const QString& element) const {
    const QString* v = field(element);
    // An unknown element and an empty field both come back as empty text; use field() to tell them
    // apart.
    return v ? *v : QString();
}

Scenario WindowDefaultScenario() {
    Scenario s;
    // Every field is overwritten, so the result is exactly the table's values, e.g. ManualRes "1"
    // and each number field "-1".
    for (const ScenarioField& f : ScenarioFields())
        s.*(f.member) = QString::fromLatin1(f.windowDefault);
    return s;
}

} // namespace rb
