/*
 * Builds the identity strings from the product constants, holds the edition switches that
 * InitIdentity sets, and serves the fixed default format and format table.
 */
#include "Identity.h"

#include <QByteArray>

namespace rb {

namespace {
EditionSwitches g_edition;
} // namespace

QString AppTitle() { return ProductTitle + QLatin1Char(' ') + ProductVersion; }

QString SettingsRoot() { return QStringLiteral("SOFTWARE\\") + CompanyKey + QLatin1Char('\\') + ProductTitle; }

const EditionSwitches& Edition() { return g_edition; }

void InitIdentity() {
    // Resetting first makes a repeated call start from the built-in defaults, so a call without
    // the variable drops an earlier full edition.
    g_edition = EditionSwitches{};
    // Only the exact value "full" matches; it sets every Has switch and ShowListsTree to 1 and
    // leaves CompactTopToolbar as it was.
    if (qgetenv("REELBATCH_EDITION") == "full") {
        EditionSwitches& e = g_edition;
        e.HasConverter = e.HasJoiner = e.HasSplitter = e.HasVideoEffects = 1;
        e.HasCameraCapture = e.HasAudioRecorder = e.HasAudioCdBurner = e.HasAddFromYouTube = 1;
        e.HasNotes = e.ShowListsTree = 1;
    }
}

const FormatEntry& DefaultFormat() {
    static const FormatEntry entry{QStringLiteral("AVI"), QStringLiteral("Video AVI - Audio Video Interleave (DIVX)"), 0};
    return entry;
}

const std::array<FormatEntry, 5>& FormatTable() {
    // Kind 0 marks the three video formats, kind 1 the two audio ones.
    static const std::array<FormatEntry, 5> table{{
        {QStringLiteral("MPG"), QStringLiteral("Video MPEG - Moving Picture Experts Group"), 0},
        {QStringLiteral("WMV"), QStringLiteral("Video WMV - Windows Media Video"), 0},
        {QStringLiteral("FLV"), QStringLiteral("Video FLV - Flash Video"), 0},
        {QStringLiteral("MP3"), QStringLiteral("Audio MP3 - MPEG-1 Audio Layer 3"), 1},
        {QStringLiteral("WAV"), QStringLiteral("Audio WAV - Waveform Audio Format"), 1},
    }};
    return table;
}

} // namespace rb
