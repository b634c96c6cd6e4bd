#pragma once
#include <QStringList>
#include <QTextStream>

namespace rb::cli {
// `record --device N|--list-devices [--seconds S] [--rate R] [--bits B] [--channels C] OUT.wav`:
// records from a sound input device into a WAV file, as the recorder window does. Returns 0
// when the recording ended well, 1 when it could not start or ended early, 2 on a usage error,
// 128 + the signal's number when stopped by a signal (the file is whole then too).
int RunRecord(const QStringList& args, QTextStream& out, QTextStream& err);
QString RecordHelp();
} // namespace rb::cli
