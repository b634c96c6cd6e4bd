#include "TestEnv.h"

#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/RegistryRoutines.h"

#include <QProcess>

namespace rb::test {

TempHome::TempHome() {
    qputenv("REELBATCH_HOME", m_dir.path().toLocal8Bit());
    RegistryRoutines::SetStorePath(QString());
    SetShippedDataDir(QStringLiteral(REELBATCH_TEST_SOURCE_DATA));
}

TempHome::~TempHome() { qunsetenv("REELBATCH_HOME"); }

RegistryRoutines SettingsSection(const char* section) {
    RegistryRoutines r;
    r.KeyRoot = SettingsRoot();
    r.Subkey = QString::fromLatin1(section);
    return r;
}

int RunProgram(const QString& program, const QStringList& args, QString* stdOut, QString* stdErr, int timeoutMs) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted()) return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (stdOut) *stdOut = QString::fromUtf8(p.readAllStandardOutput());
    if (stdErr) *stdErr = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool MakeClip(const QString& path, double seconds, bool video, bool audio, const QStringList& extraArgs) {
    QStringList a{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    const QString dur = QString::number(seconds);
    if (video)
        a << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
          << QStringLiteral("testsrc=size=320x240:rate=25:duration=") + dur;
    if (audio)
        a << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
          << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + dur;
    a << extraArgs << path;
    return RunProgram(QStringLiteral("ffmpeg"), a) == 0;
}

QString Probe(const QString& path, const QString& entries, const QString& streamSelector) {
    QStringList a{QStringLiteral("-v"), QStringLiteral("error")};
    if (!streamSelector.isEmpty()) a << QStringLiteral("-select_streams") << streamSelector;
    a << QStringLiteral("-show_entries") << entries << QStringLiteral("-of") << QStringLiteral("default=nw=1:nk=1")
      << path;
    QString out;
    if (RunProgram(QStringLiteral("ffprobe"), a, &out) != 0) return {};
    return out.trimmed();
}

} // namespace rb::test
