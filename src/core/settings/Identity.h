#pragma once
// The product identity, the edition switches and the built-in format table, fixed at start.
#include <QString>
#include <array>

namespace rb {

inline const QString ProductTitle = QStringLiteral("Reelbatch");
inline const QString ProductVersion = QStringLiteral("1.0");
inline const QString InsideVersion = QStringLiteral("1.0.4");
inline const QString CompanyKey = QStringLiteral("Reelbatch Software");
inline const QString ProductDescription =
    QStringLiteral("Reelbatch converts whole lists of video and audio files into the formats you choose, "
                   "in one batch.");
inline const QString AppColour = QStringLiteral("16774399");
inline const QString ProductPageName = QStringLiteral("reelbatch");
inline const QString SiteAddress = QStringLiteral("https://reelbatch.example");
inline const QString SupportAddress = SiteAddress + QStringLiteral("/support");
inline const QString HomePageAddress = SiteAddress + QStringLiteral("/") + ProductPageName + QStringLiteral(".html");
// Main background, bottom panel, title strip, toolbar strip: this edition names none.
inline const std::array<QString, 4> LookPictures{};

// "Reelbatch 1.0"
QString AppTitle();
// The settings root below HKEY_LOCAL_MACHINE: "SOFTWARE\Reelbatch Software\Reelbatch".
QString SettingsRoot();

struct EditionSwitches {
    int HasConverter = 1;
    int HasJoiner = 0;
    int HasSplitter = 0;
    int HasVideoEffects = 1;
    int HasCameraCapture = 0;
    int HasAudioRecorder = 1;
    int HasAudioCdBurner = -1;
    int HasAddFromYouTube = 0;
    int HasNotes = 1;
    int CompactTopToolbar = 1;
    int ShowListsTree = 0;
};

// A switch is on only when its value is exactly 1.
inline bool IsOn(int sw) { return sw == 1; }

// The switches in force; set once by InitIdentity and read-only afterwards.
const EditionSwitches& Edition();
// Sets the switches from the built-in table; REELBATCH_EDITION=full turns every tool on.
void InitIdentity();

struct FormatEntry {
    QString key;
    QString description;
    int kind; // 0 video, 1 audio
};
const FormatEntry& DefaultFormat();
const std::array<FormatEntry, 5>& FormatTable();

} // namespace rb
