// A second process for the settings store's tests:
//   registry_writer STORE PREFIX N   writes N values into one shared key (run twice at once);
//   registry_writer STORE --lock     holds the store's write lock, as `BEGIN IMMEDIATE;` in
//                                    the sqlite3 shell does, prints "locked" and keeps it
//                                    until its standard input closes;
//   registry_writer STORE --exec SQL runs SQL on the store (to break it the way users do).
#include "core/settings/RegistryRoutines.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <sqlite3.h>

namespace {
int rawSql(const QString& store, const QString& sql, bool holdUntilEof) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(store).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "open: %s\n", sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return 1;
    }
    sqlite3_busy_timeout(db, 5000);
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : "error");
        sqlite3_free(err);
        sqlite3_close_v2(db);
        return 1;
    }
    if (holdUntilEof) {
        std::printf("locked\n");
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3) return 2;
    if (a[2] == QLatin1String("--lock")) return rawSql(a[1], QStringLiteral("BEGIN IMMEDIATE"), true);
    if (a[2] == QLatin1String("--exec") && a.size() > 3) return rawSql(a[1], a[3], false);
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
