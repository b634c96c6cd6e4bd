// The record command of a build without the sound devices (built without the windows).
#include "RecordCommand.h"

namespace rb::cli {

int RunRecord(const QStringList&, QTextStream&, QTextStream& err) {
    err << "reelbatch-cli: this build has no sound devices (it was built without Qt Multimedia)\n";
    err.flush();
    return 1;
}

QString RecordHelp() {
    return QStringLiteral(
        "Usage: reelbatch-cli record --device N|--list-devices [--seconds S] OUT.wav\n\n"
        "This build has no sound devices (it was built without Qt Multimedia): record is not "
        "available.\n");
}

} // namespace rb::cli
