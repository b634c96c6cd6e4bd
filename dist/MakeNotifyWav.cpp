// Writes the end-of-batch chime the program makes into a file, so that it is shipped with the
// other data (share/reelbatch/sound/notify.wav).
#include "core/settings/EndSound.h"

#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: make_notify_wav OUT.wav\n", stderr);
        return 2;
    }
    QFile f(QString::fromLocal8Bit(argv[1]));
    const QByteArray wav = rb::MakeNotifyWav();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(wav) != wav.size()) {
        std::fprintf(stderr, "make_notify_wav: %s\n", qPrintable(f.errorString()));
        return 1;
    }
    return 0;
}
