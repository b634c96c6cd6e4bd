#include "AppOptions.h"

#include "AppPaths.h"
#include "Identity.h"
#include "PathHistory.h"
#include "core/files/FileHelpers.h"
#include "RegistryRoutines.h"

namespace rb {

AppOptions g_Options;

namespace {
RegistryRoutines root(const char* section) {
    RegistryRoutines reg;
    reg.hkey = HKEY_LOCAL_MACHINE_;
    reg.KeyRoot = SettingsRoot();
    reg.Subkey = QString::fromLatin1(section);
    return reg;
}
QString text(const RegistryRoutines& r, const char* name) { return r.GetRegistryValue(QString::fromLatin1(name)).toString(); }
bool check(const RegistryRoutines& r, const char* name) { return SettingToInt(text(r, name)) == 1; }
qint32 number(const RegistryRoutines& r, const char* name) { return SettingToInt(text(r, name)); }
void put(const RegistryRoutines& r, const char* name, const QString& v) { r.SetRegistryValue(QString::fromLatin1(name), v, REG_SZ); }
void put(const RegistryRoutines& r, const char* name, bool v) { put(r, name, v ? QStringLiteral("1") : QStringLiteral("0")); }
void put(const RegistryRoutines& r, const char* name, qint32 v) { put(r, name, QString::number(v)); }
} // namespace

qint32 SettingToInt(const QString& t) {
    bool ok = false;
    const double d = t.trimmed().toDouble(&ok);
    if (!ok || d > 2147483647.0 || d < -2147483648.0) return 0;
    return static_cast<qint32>(qRound64(d));
}

QString DefaultItemsMainDir() { return DataDir() + QStringLiteral("Main/"); }
QString DefaultEndSound() { return DataDir() + QStringLiteral("sound/notify.wav"); }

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
    o.General.lVideoPlayerMode = text(g, "VideoPlayerMode") == QLatin1String("1") ? 1 : 0;
    o.General.sItemsMainDir = text(g, "txtToPath");
    o.View.lMainWidth = number(g, "l_Width");
    o.View.lMainHeight = number(g, "l_Height");
    o.General.bDisplaySplash = check(g, "chkDisplaySplash");
    o.General.bOpenAddMenu = check(g, "chkOpenAddMenu");

    const RegistryRoutines e = root("Events");
    o.Events.bOpenDestFolder = check(e, "chkOpenDestFolder");
    o.Events.bTurnOffComputer = check(e, "chkTurnOffComputer");
    o.Events.bPlaySound = check(e, "chkPlaySound");
    o.Events.sPlayAtEnd = text(e, "txtPlayAtEnd");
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
    if (o.General.sItemsMainDir.isEmpty()) {
        o.General.sItemsMainDir = DefaultItemsMainDir();
        MakeFolder(o.General.sItemsMainDir);
        // The lists folder lies in the hidden data folder: converted files go elsewhere.
        SeedPathHistory();
    }
    return o;
}

void WriteStoredOptions(const AppOptions& o) {
    const RegistryRoutines g = root("General");
    put(g, "chkDisplayPlayer", o.View.bDisplayPlayer);
    put(g, "chkDisplayGridHotTrack", o.View.bDisplayGridHotTrack);
    put(g, "chkDisplayTitle", o.View.bDisplayTitle);
    put(g, "chkDisplayGridLine", o.View.bDisplayGridLine);
    put(g, "picColor", o.View.lAppColor);
    put(g, "picTextColor", o.View.lTextColor);
    put(g, "chkCloseAddWindowAfterAddingFiles", o.General.bCloseAddWindow);
    put(g, "chkDisplaySplash", o.General.bDisplaySplash);
    put(g, "chkOpenAddMenu", o.General.bOpenAddMenu);
    put(g, "VideoPlayerMode", o.General.lVideoPlayerMode == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    put(g, "txtToPath", o.General.sItemsMainDir);

    const RegistryRoutines e = root("Events");
    put(e, "chkOpenDestFolder", o.Events.bOpenDestFolder);
    put(e, "chkTurnOffComputer", o.Events.bTurnOffComputer);
    put(e, "chkPlaySound", o.Events.bPlaySound);
    put(e, "txtPlayAtEnd", o.Events.sPlayAtEnd);
    put(e, "chkNoticeApp", o.Events.bNoticeApp);
    put(e, "txtAppNotice", o.Events.sAppNotice);

    const RegistryRoutines t = root("IDv Tags");
    put(t, "txtIDvTitle", o.IDvTags.sTitle);
    put(t, "txtIDvAuthor", o.IDvTags.sAuthor);
    put(t, "txtIDvComment", o.IDvTags.sComment);
}

void SaveWidthHeight(qint32 lWidth, qint32 lHeight) {
    const RegistryRoutines g = root("General");
    put(g, "l_Width", lWidth);
    put(g, "l_Height", lHeight);
}

QString ReadMainScen() { return root("General").GetRegistryValue(QStringLiteral("MainScen"), QStringLiteral("A General")).toString(); }

void SaveMainScen(const QString& name) { put(root("General"), "MainScen", name); }

} // namespace rb
