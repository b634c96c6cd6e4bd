#pragma once
// The user's options in memory (g_Options) and their persisted form under the settings root.
#include "RegistryRoutines.h"

#include <QSize>
#include <QString>
#include <optional>

namespace rb {

struct AppOptions {
    struct GeneralGroup {
        bool bCloseAddWindow = false;
        bool bDisplaySplash = false;
        qint32 lVideoPlayerMode = 0; // 1 based on MS-DirectShow, 0 based on FFMPEG
        bool bOpenAddMenu = false;
        QString sItemsMainDir;
        qint32 lItemsAtOnce = 0; // conversions a run makes together; 0 for Auto
    } General;
    struct ViewGroup {
        bool bDisplayPlayer = false;
        bool bDisplayGridLine = false;
        bool bDisplayGridHotTrack = false;
        bool bDisplayTitle = false;
        qint32 lAppColor = 0;
        qint32 lTextColor = 0;
        qint32 lMainWidth = 0;
        qint32 lMainHeight = 0;
    } View;
    struct EventsGroup {
        bool bOpenDestFolder = false;
        bool bTurnOffComputer = false;
        bool bPlaySound = false;
        QString sPlayAtEnd;
        bool bNoticeApp = false;
        QString sAppNotice;
    } Events;
    struct IDvTagsGroup {
        QString sAuthor;
        QString sTitle;
        QString sComment;
    } IDvTags;
};

extern AppOptions g_Options;

// Reads every option (all but "MainScen") with its fallback. The stored items list folder
// stays as stored; an empty one is left empty for the caller to default.
AppOptions ReadStoredOptions();
// Writes every value of the three sections in one transaction: all are stored or none.
// A section that does not exist is skipped, as writing never creates one.
[[nodiscard]] StoreResult WriteStoredOptions(const AppOptions& o);

// Reads the options and, when no items list folder is stored, takes the default one and
// creates it; a destination history without entries then gets the user's Videos folder.
AppOptions LoadOptions();

// The items list main directory used when none is stored: the data folder's "Main/".
QString DefaultItemsMainDir();
// The end sound used when none is stored.
QString DefaultEndSound();

// Stores whether the main window shows the preview player ("chkDisplayPlayer"), alone.
[[nodiscard]] StoreResult SaveDisplayPlayer(bool on);
StoreResult SaveWidthHeight(qint32 lWidth, qint32 lHeight);
// What the main window keeps when it closes, in one short transaction: its size in twips
// (none when it was minimised or maximised), the chosen scenario (none when empty) and the
// height of its preview player in pixels ("PlayerHeight"; none while the player is hidden).
StoreResult SaveWindowAtExit(const std::optional<QSize>& sizeTwips, const QString& mainScen,
                             const std::optional<qint32>& playerHeight = std::nullopt);
// The preview player's height kept at the last exit; 0 when none was.
qint32 ReadPlayerHeight();
QString ReadMainScen();
StoreResult SaveMainScen(const QString& name);

// What the user is told when the options could not be stored.
QString SettingsNotSavedMessage(StoreResult result);

// Text-to-number the way stored settings are read: "abc", "" and out-of-range give 0.
qint32 SettingToInt(const QString& text);

} // namespace rb
