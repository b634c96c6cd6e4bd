#pragma once
#include <QByteArray>
#include <QString>

namespace rb {
// The end-of-batch chime: a short two-tone sound the program makes itself, as a WAV file
// (16-bit mono PCM).
QByteArray MakeNotifyWav();
// Writes the chime to `path` when no file is there.
bool EnsureNotifyWav(const QString& path);
} // namespace rb
