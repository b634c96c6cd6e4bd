/*
 * Reads and writes the program's options as values in the General, Events and IDv Tags sections
 * below SettingsRoot in HKEY_LOCAL_MACHINE_. Reads fetch each value as text and turn it into a
 * check or a number through SettingToInt. Each write function queues its values in one
 * RegistryBatch and commits it once, so the function returns a single StoreResult. Window size,
 * main scenario and player height are not part of WriteStoredOptions; SaveWindowAtExit and
 * SaveMainScen write those.
 */
#include "AppOptions.h"

#include "AppPaths.h"
#include "Identity.h"
#include "PathHistory.h"
#include "RegistryRoutines.h"
#include "core/files/FileHelpers.h"

namespace rb {

// The options held in memory; nothing in this file assigns it.
AppOptions g_Options;

namespace {
// A new handle per section, each on HKEY_LOCAL_MACHINE_ below SettingsRoot().
RegistryRoutines root(const char* section) {
    RegistryRoutines reg;
    reg.hkey = HKEY_LOCAL_MACHINE_;
    reg.KeyRoot = SettingsRoot();
    reg.Subkey = QString::fromLatin1(section);
    return reg;
}
QString text(const RegistryRoutines& r, const char* name) {
    return r.GetRegistryValue(QString::fromLatin1(name)).toString();
}
bool check(const RegistryRoutines& r, const char* name) {
    // Only a value that rounds to 1 turns a box on: "1" and "1.2" do, while "2" and an empty text
    // do not.
    return SettingToInt(text(r, name)) == 1;
}
qint32 number(const RegistryRoutines& r, const char* name) {
    return SettingToInt(text(r, name));
}
// Every setting is stored as text: check boxes as "0" or "1", numbers and colours in decimal.
void put(RegistryBatch& b, const RegistryRoutines& r, const char* name, const QString& v) {
    b.SetValue(r, QString::fromLatin1(name), v, REG_SZ);
}
void put(RegistryBatch& b, const RegistryRoutines& r, const char* name, bool v) {
    put(b, r, name, v ? QStringLiteral("1") : QStringLiteral("0"));
}
void put(RegistryBatch& b, const RegistryRoutines& r, const char* name, qint32 v) {
    put(b, r, name, QString::number(v));
}
} // namespace

// Text that is not a number, or that lies outside the qint32 range, gives 0; anything else is
// rounded to the nearest whole number, so " 1.5 " gives 2 and "3000000000" gives 0.
qint32 SettingToInt(const QString& t) {
    bool ok = false;
    const double d = t.trimmed().toDouble(&ok);
    if (!ok || d > 2147483647.0 || d < -2147483648.0) return 0;
    return static_cast<qint32>(qRound64(d));
}

QString DefaultItemsMainDir() {
    return DataDir() + QStringLiteral("Main/");
}
QString DefaultEndSound() {
    return DataDir() + QStringLiteral("sound/notify.wav");
}

AppOptions ReadStoredOptions() {
    AppOptions o;
    const RegistryRoutines g = root("General");
    o.General.bCloseAddWindow = check(g, "chkCloseAddWindowAfterAddingFiles");
    o.View.bDisplayPlayer = check(g, "chkDisplayPlayer");
    o.View.bDisplayGridHotTrack = check(g, "chkDisplayGridHotTrack");
    o.View.bDisplayTitle = check(g, "chkDisplayTitle");
    o.View.bDisplayGridLine = check(g, "chkDisplayGridLine");
    o.View.lAppColor = number(g, "picColor");
    o.View.lTextColor = number(g, "picTextColor");
    // Only the exact text "1" selects mode 1; unlike the check boxes, "1.0" and " 1" read as 0.
    o.General.lVideoPlayerMode = text(g, "VideoPlayerMode") == QLatin1String("1") ? 1 : 0;
    o.General.sItemsMainDir = text(g, "txtToPath");
    o.View.lMainWidth = number(g, "l_Width");
    o.View.lMainHeight = number(g, "l_Height");
    o.General.bDisplaySplash = check(g, "chkDisplaySplash");
    o.General.bOpenAddMenu = check(g, "chkOpenAddMenu");
    // A negative stored count reads as 0.
    o.General.lItemsAtOnce = qMax(0, number(g, "ItemsAtOnce"));

    const RegistryRoutines e = root("Events");
    o.Events.bOpenDestFolder = check(e, "chkOpenDestFolder");
    o.Events.bTurnOffComputer = check(e, "chkTurnOffComputer");
    o.Events.bPlaySound = check(e, "chkPlaySound");
    o.Events.sPlayAtEnd = text(e, "txtPlayAtEnd");
    // An empty or missing sound path falls back to notify.wav in the data folder.
    if (o.Events.sPlayAtEnd.isEmpty()) o.Events.sPlayAtEnd = DefaultEndSound();
    o.Events.bNoticeApp = check(e, "chkNoticeApp");
    o.Events.sAppNotice = text(e, "txtAppNotice");

    const RegistryRoutines t = root("IDv Tags");
    o.IDvTags.sTitle = text(t, "txtIDvTitle");
    o.IDvTags.sAuthor = text(t, "txtIDvAuthor");
    o.IDvTags.sComment = text(t, "txtIDvComment");
    return o;
}

AppOptions LoadOptions() {
    AppOptions o = ReadStoredOptions();
    // The default folder is created and the path history seeded only when no folder was stored.
    if (o.General.sItemsMainDir.isEmpty()) {
        o.General.sItemsMainDir = DefaultItemsMainDir();
        MakeFolder(o.General.sItemsMainDir);
        // The lists folder lies in the hidden data folder: converted files go elsewhere.
        SeedPathHistory();
    }
    return o;
}

StoreResult WriteStoredOptions(const AppOptions& o) {
    RegistryBatch b;
    const RegistryRoutines g = root("General");
    put(b, g, "chkDisplayPlayer", o.View.bDisplayPlayer);
    put(b, g, "chkDisplayGridHotTrack", o.View.bDisplayGridHotTrack);
    put(b, g, "chkDisplayTitle", o.View.bDisplayTitle);
    put(b, g, "chkDisplayGridLine", o.View.bDisplayGridLine);
    put(b, g, "picColor", o.View.lAppColor);
    put(b, g, "picTextColor", o.View.lTextColor);
    put(b, g, "chkCloseAddWindowAfterAddingFiles", o.General.bCloseAddWindow);
    put(b, g, "chkDisplaySplash", o.General.bDisplaySplash);
    put(b, g, "chkOpenAddMenu", o.General.bOpenAddMenu);
    // Any mode other than 1 is stored as "0", matching the read, which accepts only "1".
    put(b, g, "VideoPlayerMode", o.General.lVideoPlayerMode == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    put(b, g, "txtToPath", o.General.sItemsMainDir);
    put(b, g, "ItemsAtOnce", o.General.lItemsAtOnce);

    const RegistryRoutines e = root("Events");
    put(b, e, "chkOpenDestFolder", o.Events.bOpenDestFolder);
    put(b, e, "chkTurnOffComputer", o.Events.bTurnOffComputer);
    put(b, e, "chkPlaySound", o.Events.bPlaySound);
    put(b, e, "txtPlayAtEnd", o.Events.sPlayAtEnd);
    put(b, e, "chkNoticeApp", o.Events.bNoticeApp);
    put(b, e, "txtAppNotice", o.Events.sAppNotice);

    const RegistryRoutines t = root("IDv Tags");
    put(b, t, "txtIDvTitle", o.IDvTags.sTitle);
    put(b, t, "txtIDvAuthor", o.IDvTags.sAuthor);
    put(b, t, "txtIDvComment", o.IDvTags.sComment);
    // All queued values go out in one Commit, whose result is this call's result.
    return b.Commit();
}

StoreResult SaveDisplayPlayer(bool on) {
    RegistryBatch b;
    put(b, root("General"), "chkDisplayPlayer", on);
    return b.Commit();
}

StoreResult SaveWidthHeight(qint32 lWidth, qint32 lHeight) {
    // The empty scenario name keeps the stored MainScen as it is.
    return SaveWindowAtExit(QSize(lWidth, lHeight), {});
}

StoreResult SaveWindowAtExit(const std::optional<QSize>& sizeTwips, const QString& mainScen,
                             const std::optional<qint32>& playerHeight) {
    RegistryBatch b;
    const RegistryRoutines g = root("General");
    if (sizeTwips) {
        put(b, g, "l_Width", static_cast<qint32>(sizeTwips->width()));
        put(b, g, "l_Height", static_cast<qint32>(sizeTwips->height()));
    }
    if (!mainScen.isEmpty()) put(b, g, "MainScen", mainScen);
    // A missing height, or one that is zero or negative, is not written.
    if (playerHeight && *playerHeight > 0) put(b, g, "PlayerHeight", *playerHeight);
    // With nothing queued, no commit is attempted and the call reports Written.
    return b.isEmpty() ? StoreResult::Written : b.Commit();
}

qint32 ReadPlayerHeight() {
    // A missing or negative stored height reads as 0.
    return qMax(0, number(root("General"), "PlayerHeight"));
}

QString ReadMainScen() {
    return root("General")
        .GetRegistryValue(QStringLiteral("MainScen"), QStringLiteral("A General"))
        .toString();
}

StoreResult SaveMainScen(const QString& name) {
    RegistryBatch b;
    put(b, root("General"), "MainScen", name);
    return b.Commit();
}

QString SettingsNotSavedMessage(StoreResult result) {
    // Busy gets its own message; every other result, Written included, gets the "cannot be
    // written" text.
    return result == StoreResult::Busy
               ? QStringLiteral("The settings could not be saved: the settings store is busy.")
               : QStringLiteral("The settings could not be saved: the settings store cannot be written.");
}

} // namespace rb
