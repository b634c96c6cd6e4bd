/*
 * Maps per-user settings onto RegistryRoutines, one key per application and section, and creates
 * the missing sections of the machine-wide settings root.
 */
#include "UserSettings.h"

#include "Identity.h"
#include "RegistryRoutines.h"

namespace rb {

namespace {
RegistryRoutines userKey(const QString& application, const QString& section) {
    RegistryRoutines reg;
    reg.hkey = HKEY_CURRENT_USER_;
    reg.KeyRoot = QStringLiteral("Software\\") + application;
    reg.Subkey = section;
    return reg;
}
} // namespace

QString GetSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue) {
    return userKey(application, section).GetRegistryValue(key, defaultValue).toString();
}

bool SaveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value) {
    const RegistryRoutines reg = userKey(application, section);
    RegistryBatch b;
    b.CreateKey(reg);
    b.SetValue(reg, key, value, REG_SZ);
    // The key is created before the value in the same batch, so a first save into a new section
    // succeeds. Only a batch that ends as Written counts as saved.
    return b.Commit() == StoreResult::Written;
}

void EnsureSettingsRoot() {
    RegistryRoutines reg;
    reg.hkey = HKEY_LOCAL_MACHINE_;
    reg.KeyRoot = SettingsRoot();
    // Only a missing section costs a write, so a store that another process holds locked
    // does not hold up every start.
    RegistryBatch b;
    for (const char* section : {"General", "Events", "IDv Tags"}) {
        reg.Subkey = QString::fromLatin1(section);
        if (!reg.KeyExists()) b.CreateKey(reg);
    }
    // The commit's result is dropped: a section that failed stays missing and is created at a
    // later call.
    if (!b.isEmpty()) (void)b.Commit();
}

} // namespace rb
