/*
 * Holds the scenario the editor shows. List fields only take items of their list, and each
 * selection runs a change rule that may select other items, fill derived number fields from the
 * presets or change the enabled flags. Every write goes through put, which emits fieldChanged only
 * when the text really changes. Each change of the flags emits enabledChanged once.
 */
#include "ScenarioModel.h"

#include "Presets.h"
#include "ValueLists.h"

namespace rb {

namespace {
// Keeps -1 as "-1", the text the number fields use for not set.
QString numberText(int v) {
    return QString::number(v);
}
} // namespace

// ConvertTo goes first because its rule selects a video codec, which VideoCodec's own entry then
// sets again. AudioProfile only moves through the AudioCodec rule, and ManualRes keeps its
// start-up value.
ScenarioModel::ScenarioModel(QObject* parent) : QObject(parent), m_s(WindowDefaultScenario()) {
    // The editor's start-up order; each selection runs its rule.
    for (const char* e : {"ConvertTo", "VideoCodec", "VideoResolution", "VideoAspect", "VideoFPS",
                          "VideoRate", "AudioCodec", "AudioRate", "AudioSample", "AudioChannels", "Prefix"})
        setListPosition(QString::fromLatin1(e), 0);
}

bool ScenarioModel::IsAudioOnlyDestination(const QString& convertTo) {
    // Only the first three characters count, trimmed and case-sensitive: "MP3 - ..." gives true,
    // "AVI - Audio-Video Interleave" gives false.
    const QString head = convertTo.left(3).trimmed();
    return head == QLatin1String("MP3") || head == QLatin1String("WAV") || head == QLatin1String("OGG");
}

void ScenarioModel::put(QString Scenario::*member, const QString& element, const QString& text) {
    QString& v = m_s.*member;
    if (v == text) return;
    v = text;
    emit fieldChanged(element);
}

bool ScenarioModel::setListItem(const QString& element, const QString& text) {
    const QStringList* list = ValueListFor(element);
    if (!list) return false;
    const int pos = static_cast<int>(list->indexOf(text));
    if (pos < 0) return false;
    return setListPosition(element, pos);
}

bool ScenarioModel::setListPosition(const QString& element, int position) {
    const QStringList* list = ValueListFor(element);
    const ScenarioField* f = FindScenarioField(element);
    if (!list || !f || position < 0 || position >= list->size()) return false;
    put(f->member, element, list->at(position));
    // The rule runs even when put found the text unchanged, so reselecting an item reapplies its
    // presets over typed numbers.
    runRule(element);
    return true;
}

int ScenarioModel::listPosition(const QString& element) const {
    const QStringList* list = ValueListFor(element);
    if (!list) return -1;
    // Held text that is no item gives -1, so controlPosition gives 0, which the preset functions
    // treat as out of range.
    return static_cast<int>(list->indexOf(m_s.value(element)));
}

bool ScenarioModel::setNumberText(const QString& element, const QString& text) {
    const ScenarioField* f = FindScenarioField(element);
    if (!f || f->kind != FieldKind::Number) return false;
    put(f->member, element, text);
    return true;
}

void ScenarioModel::setManualRes(bool on) {
    put(&Scenario::ManualRes, QStringLiteral("ManualRes"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool ScenarioModel::setStoredValue(const QString& element, const QString& text) {
    const ScenarioField* f = FindScenarioField(element);
    if (!f) return false;
    switch (f->kind) {
    case FieldKind::List:
        return setListItem(element, text);
    case FieldKind::Number:
        return setNumberText(element, text);
    case FieldKind::Check: {
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        // After trimming, only 0 and 1 pass: " 1 " sets the check, while "2" or "yes" is refused
        // and leaves the check as it was.
        if (!ok || (n != 0 && n != 1)) return false;
        setManualRes(n == 1);
        return true;
    }
    }
    return false;
}

void ScenarioModel::setScenario(const Scenario& s) {
    // Rules run as each list field is applied, and every field a rule writes comes after its list
    // in file order. So stored values overwrite what the rules derived; e.g. a stored VideoBitrate
    // replaces the VideoRate preset. Refused values leave the previous text.
    for (const ScenarioField& f : ScenarioFields())
        setStoredValue(QString::fromLatin1(f.element), s.*(f.member));
}

void ScenarioModel::rerunPresetRules() {
    runRule(QStringLiteral("AudioSample"));
    runRule(QStringLiteral("VideoRate"));
    runRule(QStringLiteral("AudioRate"));
}

void ScenarioModel::setEnabled(bool video, bool audio, bool profile) {
    if (video == m_videoEnabled && audio == m_audioEnabled && profile == m_profileEnabled) return;
    m_videoEnabled = video;
    m_audioEnabled = audio;
    m_profileEnabled = profile;
    emit enabledChanged();
}

void ScenarioModel::runRule(const QString& element) {
    if (element == QLatin1String("ConvertTo")) {
        // An audio-only destination selects "Empty", and any other destination selects "As
        // Default"; that selection in turn runs the VideoCodec rule. If the list lacks the item,
        // nothing changes.
        setListItem(QStringLiteral("VideoCodec"), IsAudioOnlyDestination(m_s.ConvertTo)
                                                      ? QStringLiteral("Empty")
                                                      : QStringLiteral("As Default"));
    } else if (element == QLatin1String("VideoCodec")) {
        setEnabled(m_s.VideoCodec != QLatin1String("Empty"), m_audioEnabled, m_profileEnabled);
    } else if (element == QLatin1String("VideoResolution")) {
        // The first space-separated word decides: "Same" resets X and Y to -1, "640x480" sets X
        // "640" and Y "480", and a word without an x, such as "As", leaves them alone.
        const QString word = m_s.VideoResolution.section(QLatin1Char(' '), 0, 0);
        if (word == QLatin1String("Same")) {
            put(&Scenario::ManualResX, QStringLiteral("ManualResX"), QStringLiteral("-1"));
            put(&Scenario::ManualResY, QStringLiteral("ManualResY"), QStringLiteral("-1"));
        } else if (const int x = static_cast<int>(word.indexOf(QLatin1Char('x'))); x >= 0) {
            put(&Scenario::ManualResX, QStringLiteral("ManualResX"), word.left(x));
            put(&Scenario::ManualResY, QStringLiteral("ManualResY"), word.mid(x + 1));
        }
    } else if (element == QLatin1String("VideoRate")) {
        // All six fields are overwritten, so a quality item clears the bitrates and a bitrate item
        // clears qMin and qMax; minRate always ends as -1.
        const VideoRateValues v = VideoRatePresetValues(controlPosition(element));
        put(&Scenario::VideoBitrate, QStringLiteral("VideoBitrate"), numberText(v.bitrate));
        put(&Scenario::VideoMinRate, QStringLiteral("VideoMinRate"), numberText(v.minRate));
        put(&Scenario::VideoMaxRate, QStringLiteral("VideoMaxRate"), numberText(v.maxRate));
        put(&Scenario::VideoBufferSize, QStringLiteral("VideoBufferSize"), numberText(v.bufferSize));
        put(&Scenario::VideoQMin, QStringLiteral("VideoQMin"), numberText(v.qMin));
        put(&Scenario::VideoQMax, QStringLiteral("VideoQMax"), numberText(v.qMax));
    } else if (element == QLatin1String("VideoFPS")) {
        put(&Scenario::VideoFPSx, QStringLiteral("VideoFPSx"), QStringLiteral("-1"));
    } else if (element == QLatin1String("AudioCodec")) {
        const bool aac = m_s.AudioCodec == QLatin1String("MP4-AAC");
        setEnabled(m_videoEnabled, m_s.AudioCodec != QLatin1String("Empty"), aac);
        // Any codec other than AAC sends the profile back to its first item; AAC keeps the current
        // profile.
        if (!aac) setListPosition(QStringLiteral("AudioProfile"), 0);
    } else if (element == QLatin1String("AudioRate")) {
        put(&Scenario::AudioBitrate, QStringLiteral("AudioBitrate"),
            numberText(AudioRatePresetValue(controlPosition(element))));
    } else if (element == QLatin1String("AudioSample")) {
        // Control position 2 gives "8000"; position 1, or a held text that is no item, gives "-1".
        put(&Scenario::txtAudioSample, QStringLiteral("txtAudioSample"),
            numberText(AudioSamplePresetValue(controlPosition(element))));
    }
}

} // namespace rb
