/*
 * Builds the scenarios shipped with the program by replaying choices on a fresh ScenarioModel, one
 * recipe per scenario, and hands them out as a list of name and values pairs. build takes pairs of
 * element and item text in order. It tries each pair as a list item and then as a number text, and
 * returns the model's current values. An item that neither call accepts stops the program through
 * qFatal. ShippedScenarios builds the whole list on its first call and returns the same vector on
 * every later call. Six names come from DefaultFormat and FormatTable, which ties those entries to
 * the format tables.
 */
#include "ShippedScenarios.h"

#include "ScenarioModel.h"
#include "core/settings/Identity.h"

#include <initializer_list>
#include <utility>

namespace rb {

namespace {

using Choice = std::pair<const char*, const char*>;

// Lists are chosen in the editor's own order, so that a later choice wins over what an
// earlier choice's rule put in.
Scenario build(std::initializer_list<Choice> choices) {
    // A new model for every recipe, so no choice from one shipped scenario carries into the next;
    // an empty recipe returns exactly this model's starting values.
    ScenarioModel m;
    // Each recipe starts with this switch off, before any choice is applied, so every shipped
    // scenario begins from the same model state.
    m.setManualRes(false);
    for (const Choice& c : choices) {
        // Element names are plain ASCII, while item texts are decoded as UTF-8, the same decoding
        // the value lists' string literals get when they become QStrings.
        const QString element = QString::fromLatin1(c.first);
        const QString text = QString::fromUtf8(c.second);
        // A recipe that names no item is a slip in this table, caught by the first use.
        if (!m.setListItem(element, text) && !m.setNumberText(element, text))
            qFatal("Shipped scenario: no item \"%s\" for %s", c.second, c.first);
    }
    // The snapshot after the last choice, including any number fields the choices changed.
    return m.current();
}

} // namespace

// An empty recipe, so the result is what a fresh model holds once the switch in build is off;
// CheckScens writes this when no usable shipped copy of "A General" exists.
Scenario GeneralScenario() {
    return build({});
}

const std::vector<ShippedScenario>& ShippedScenarios() {
    // A function-local static filled by an immediately called lambda, so the list is built once,
    // on the first call, with one-time initialisation the language guarantees across threads; a
    // bad recipe therefore stops the program on that first call.
    static const std::vector<ShippedScenario> list = [] {
        std::vector<ShippedScenario> v;
        // "A General" comes first, and its name is the same text as DefaultScenName, which
        // CheckScens and EraseScen treat specially.
        v.push_back({QStringLiteral("A General"), GeneralScenario()});
        // Named after the default format's description, one of the names IsBuiltInScen reports as
        // built in.
        v.push_back({DefaultFormat().description, build({{"ConvertTo", "AVI - Audio-Video Interleave"},
                                                         {"VideoCodec", "DivX Codec"},
                                                         {"VideoResolution", "Same Video Resolution"},
                                                         {"VideoRate", "1500 kbps"},
                                                         {"AudioCodec", "MP3 (LAME)"},
                                                         {"AudioRate", "128 kbps"},
                                                         {"AudioSample", "44.1 KHz (CD)"},
                                                         {"AudioChannels", "Stereo"}})});
        // Indexes 0 to 4 are read below, so FormatTable must hold at least five entries; the
        // description of entry 0 is also a built-in name in IsBuiltInScen.
        const auto& table = FormatTable();
        v.push_back({table[0].description, build({{"ConvertTo", "MPEG - Moving Picture Experts Group"},
                                                  {"VideoCodec", "MPEG-2 (DVD)"},
                                                  {"VideoResolution", "Same Video Resolution"},
                                                  {"VideoRate", "Avg/Max 900/1800 kbps (SVCD/DVD Compliant)"},
                                                  {"AudioCodec", "MP2"},
                                                  {"AudioRate", "192 kbps"},
                                                  {"AudioSample", "48 KHz (DVD)"},
                                                  {"AudioChannels", "Stereo"}})});
        v.push_back({table[1].description, build({{"ConvertTo", "WMV - Windows Media Video"},
                                                  {"VideoCodec", "Windows Media Video v2"},
                                                  {"VideoResolution", "Same Video Resolution"},
                                                  {"VideoRate", "1500 kbps"},
                                                  {"AudioCodec", "Windows Media Audio v2"},
                                                  {"AudioRate", "128 kbps"},
                                                  {"AudioSample", "44.1 KHz (CD)"},
                                                  {"AudioChannels", "Stereo"}})});
        v.push_back({table[2].description, build({{"ConvertTo", "FLV - Flash Video"},
                                                  {"VideoCodec", "Flash Video"},
                                                  {"VideoResolution", "Same Video Resolution"},
                                                  {"VideoRate", "700 kbps"},
                                                  {"AudioCodec", "MP3 (LAME)"},
                                                  {"AudioRate", "96 kbps"},
                                                  {"AudioSample", "44.1 KHz (CD)"},
                                                  {"AudioChannels", "Stereo"}})});
        // Audio-only recipes choose no video items, so their video fields keep the fresh model's
        // starting values.
        v.push_back({table[3].description, build({{"ConvertTo", "MP3 - MPEG-1 Audio Layer 3"},
                                                  {"AudioCodec", "MP3 (LAME)"},
                                                  {"AudioRate", "128 kbps"},
                                                  {"AudioSample", "44.1 KHz (CD)"},
                                                  {"AudioChannels", "Stereo"}})});
        v.push_back({table[4].description, build({{"ConvertTo", "WAV - Waveform Audio Format"},
                                                  {"AudioCodec", "pcm signed 16 bit little endian format"},
                                                  {"AudioSample", "44.1 KHz (CD)"},
                                                  {"AudioChannels", "Stereo"}})});
        // The joiner's bridging scenario. A bridge only names its item in a line, so nothing is
        // encoded with these settings; the joiner still offers the scenario as its bridging one.
        v.push_back({QStringLiteral("Joining Bridge"),
                     build({{"ConvertTo", "MPEG - Moving Picture Experts Group"},
                            {"VideoCodec", "MPEG-2 (DVD)"},
                            {"VideoResolution", "704x576 - Quad CIF (VCD)"},
                            {"VideoRate", "Avg/Max 3000/6000 kbps (HDTV Compliant)"},
                            {"VideoAspect", "4:3"},
                            {"VideoFPS", "25 fps PAL"},
                            {"AudioCodec", "MP2"},
                            {"AudioRate", "192 kbps"},
                            {"AudioSample", "48 KHz (DVD)"},
                            {"AudioChannels", "Stereo"}})});
        // Also sets AudioProfile, which the earlier recipes leave at the model's starting value.
        v.push_back({QStringLiteral("Video MP4 - Phones and Tablets"),
                     build({{"ConvertTo", "MP4 - MPEG4 Container"},
                            {"VideoCodec", "MPEG-4 Simple Profile"},
                            {"VideoResolution", "480x272 - WideScreen 16:9 (iPhone/PSP 3.3)"},
                            {"VideoRate", "Avg/Max 600/1200 kbps (480x360 Mobile)"},
                            {"VideoAspect", "16:9"},
                            {"VideoFPS", "25 fps PAL (MP4)"},
                            {"AudioCodec", "MP4-AAC"},
                            {"AudioRate", "128 kbps"},
                            {"AudioSample", "44.1 KHz (CD)"},
                            {"AudioChannels", "Stereo"},
                            {"AudioProfile", "AAC_LOW"}})});
        v.push_back({QStringLiteral("Video 3GP - Mobile Phones"),
                     build({{"ConvertTo", "3GP - 3rd Generation Portables"},
                            {"VideoCodec", "H.263 Profile 0"},
                            {"VideoResolution", "176x144 - Quarter CIF (Mobile)"},
                            {"VideoRate", "Avg/Max 200/400 kbps (Mobile)"},
                            {"VideoFPS", "15 fps Mobile"},
                            {"AudioCodec", "MP4-AAC"},
                            {"AudioRate", "64 kbps"},
                            {"AudioSample", "22.05 KHz (Radio/Voice)"},
                            {"AudioChannels", "Mono"},
                            {"AudioProfile", "AAC_LOW"}})});
        v.push_back({QStringLiteral("Video DVD - MPEG-2 PAL"),
                     build({{"ConvertTo", "MPEG - Moving Picture Experts Group"},
                            {"VideoCodec", "MPEG-2 (DVD)"},
                            {"VideoResolution", "704x576 - Quad CIF (VCD)"},
                            {"VideoRate", "Avg/Max 1200/2400 kbps (DVD Compliant)"},
                            {"VideoAspect", "4:3"},
                            {"VideoFPS", "25 fps PAL"},
                            {"AudioCodec", "AC3 (Dolby)"},
                            {"AudioRate", "192 kbps"},
                            {"AudioSample", "48 KHz (DVD)"},
                            {"AudioChannels", "Stereo"}})});
        v.push_back(
            {QStringLiteral("Audio MP3 - 192 kbps"), build({{"ConvertTo", "MP3 - MPEG-1 Audio Layer 3"},
                                                            {"AudioCodec", "MP3 (LAME)"},
                                                            {"AudioRate", "192 kbps"},
                                                            {"AudioSample", "44.1 KHz (CD)"},
                                                            {"AudioChannels", "Stereo"}})});
        v.push_back({QStringLiteral("Audio OGG - Ogg Vorbis"),
                     build({{"ConvertTo", "OGG - Ogg Vorbis Audio Streaming"},
                            {"AudioCodec", "OGG Vorbis"},
                            {"AudioRate", "160 kbps"},
                            {"AudioSample", "44.1 KHz (CD)"},
                            {"AudioChannels", "Stereo"}})});
        // Callers get this order: "A General", the six scenarios named after the format
        // descriptions, then the six named here.
        return v;
    }();
    return list;
}

} // namespace rb
