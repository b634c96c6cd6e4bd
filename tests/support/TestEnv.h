#pragma once
// A private REELBATCH_HOME per test process, and small media files made with the ffmpeg tool.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>

#include "core/settings/RegistryRoutines.h"

namespace rb::test {

// Points REELBATCH_HOME (data and config folders) and the settings store at a fresh
// temporary folder for as long as it lives.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString file(const QString& rel) const { return m_dir.path() + QLatin1Char('/') + rel; }

private:
    QTemporaryDir m_dir;
};

// A section ("General", "Events", "IDv Tags") of the settings root.
RegistryRoutines SettingsSection(const char* section);

// Runs a program with arguments (no shell); returns its exit code, -1 when it did not run.
int RunProgram(const QString& program, const QStringList& args, QString* stdOut = nullptr,
               QString* stdErr = nullptr, int timeoutMs = 120000);
// The same with the program's output as bytes (pictures, sound).
int RunProgramBytes(const QString& program, const QStringList& args, QByteArray* stdOut,
                    QByteArray* stdErr = nullptr, int timeoutMs = 120000);
// Makes a clip with the ffmpeg tool from lavfi sources. `extraArgs` go before the output.
// Returns false when ffmpeg failed.
// Runs ffmpeg with these arguments and the output path last ("-v error -y" first).
bool RunFfmpeg(const QStringList& args, const QString& path);
bool MakeClip(const QString& path, double seconds, bool video = true, bool audio = true,
              const QStringList& extraArgs = {});
// Reads one entry with ffprobe ("format=duration", "stream=codec_name" with a selector).
QString Probe(const QString& path, const QString& entries, const QString& streamSelector = QString());

// The pid of a process that has ended: what a killed run's working files are named by.
pid_t GonePid();

} // namespace rb::test
