#pragma once
// Per-user settings addressed by application, section and key, kept in the settings store
// below HKEY_CURRENT_USER "Software\<application>\<section>".
#include <QString>

namespace rb {

QString GetSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
// Creates the section when it is missing.
bool SaveSetting(const QString& application, const QString& section, const QString& key, const QString& value);

// Creates the settings root and its sections "General", "Events" and "IDv Tags" when missing.
void EnsureSettingsRoot();

} // namespace rb
