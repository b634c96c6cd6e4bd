// Writes N values into one shared key: run twice at once by the store's concurrency test.
#include "core/settings/RegistryRoutines.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4) return 2;
    rb::RegistryRoutines::SetStorePath(a[1]);
    rb::RegistryRoutines reg;
    reg.KeyRoot = QStringLiteral("SOFTWARE\\Writers");
    reg.Subkey = QStringLiteral("Shared");
    if (reg.CreateKey().isEmpty()) return 3;
    const int n = a[3].toInt();
    for (int i = 0; i < n; ++i) {
        if (!reg.SetRegistryValue(a[2] + QString::number(i), QString::number(i), rb::REG_SZ)) {
            std::fprintf(stderr, "write %d failed\n", i);
            return 1;
        }
    }
    return 0;
}
