#pragma once
// A converting scenario: 24 settings held as text, in the order its file holds them. List
// fields hold the text of an item of their fixed list, number fields a decimal as typed
// ("-1" when not set), the check "0" or "1".
#include <QString>
#include <array>

namespace rb {

struct Scenario {
    QString Prefix;
    QString ConvertTo;
    QString VideoCodec;
    QString VideoResolution;
    QString ManualRes;
    QString ManualResX;
    QString ManualResY;
    QString VideoRate;
    QString VideoAspect;
    QString VideoFPS;
    QString VideoBitrate;
    QString VideoMinRate;
    QString VideoMaxRate;
    QString VideoBufferSize;
    QString VideoQMin;
    QString VideoQMax;
    QString VideoFPSx;
    QString AudioCodec;
    QString AudioRate;
    QString AudioBitrate;
    QString AudioSample;
    QString txtAudioSample;
    QString AudioChannels;
    QString AudioProfile;

    // The field by element name; nullptr for a name that is not one of the 24.
    QString* field(const QString& element);
    const QString* field(const QString& element) const;
    // The field's text, "" for an unknown element.
    QString value(const QString& element) const;

    bool operator==(const Scenario&) const = default;
};

enum class FieldKind { List, Number, Check };

struct ScenarioField {
    const char* element; // the element name in the file
    FieldKind kind;
    const char* label;         // the caption of the editor's control
    const char* control;       // the editor control's name
    const char* windowDefault; // the control's value when the editor is created
    QString Scenario::*member;
};

constexpr int ScenarioFieldCount = 24;
// The 24 fields in file order.
const std::array<ScenarioField, ScenarioFieldCount>& ScenarioFields();
// The field's entry; nullptr for an unknown element.
const ScenarioField* FindScenarioField(const QString& element);

// The values the editor's controls hold when it is created, before its start-up rules run.
Scenario WindowDefaultScenario();

} // namespace rb
