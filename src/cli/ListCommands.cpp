#include "ListCommands.h"

#include "CliPrompt.h"
#include "core/files/FileHelpers.h"
#include "core/lists/FileAdder.h"
#include "core/lists/ItemsListFile.h"
#include "core/lists/ListFolder.h"
#include "core/text/TextHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

namespace rb::cli {

QString ResolveListPath(const QString& arg) {
    const QFileInfo fi(arg);
    if (arg.contains(QLatin1Char('/')) || arg.endsWith(ListFileExtension) || fi.exists()) return fi.absoluteFilePath();
    return ItemsMainDir() + arg + ListFileExtension;
}

namespace {

int add(const QStringList& args, QTextStream& out, QTextStream& err) {
    bool allowDuplicates = false;
    QStringList rest;
    for (const QString& a : args) {
        if (a == QLatin1String("--allow-duplicates")) allowDuplicates = true;
        else rest << a;
    }
    if (rest.size() < 2) {
        err << "Usage: reelbatch-cli list add LIST FILE... [--allow-duplicates]\n";
        return 2;
    }
    const QString listPath = ResolveListPath(rest.takeFirst());
    MakeFolder(GetParentFolder(listPath));
    std::vector<ItemRecord> rows = ReadItemsListFile(listPath).items;
    QStringList paths;
    for (const QString& f : rest) paths << QFileInfo(f).absoluteFilePath();

    int skipped = 0;
    FileAdder adder(paths, [&rows](const QString& p) { return IsFileInList(rows, p); });
    adder.setDuplicatePolicy([&](const QString& p) {
        if (allowDuplicates) return PromptAnswer::Yes;
        err << "Already in the list, skipped: " << p << "\n";
        err.flush();
        ++skipped;
        return PromptAnswer::No;
    });
    QObject::connect(&adder, &FileAdder::accepted, [&](const ItemRecord& r) {
        rows.push_back(r);
        out << "Added: " << r.Source << " (" << r.Time << ", " << r.Size << ")\n";
        out.flush();
    });
    QEventLoop loop;
    QObject::connect(&adder, &FileAdder::finished, &loop, &QEventLoop::quit);
    adder.start();
    loop.exec();

    QString why;
    if (!WriteItemsListFile(listPath, rows, &why)) {
        err << "The list " << listPath << " cannot be written: " << why << "\n";
        return 1;
    }
    const int refused = static_cast<int>(paths.size()) - adder.acceptedCount() - skipped;
    out << adder.acceptedCount() << " added to " << listPath << "\n";
    return refused > 0 ? 1 : 0;
}

int show(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "Usage: reelbatch-cli list show LIST\n";
        return 2;
    }
    const QString listPath = ResolveListPath(args.first());
    if (!FileExists(listPath)) {
        err << "No items list at " << listPath << "\n";
        return 1;
    }
    const ItemsListContent c = ReadItemsListFile(listPath);
    int n = 0;
    for (const ItemRecord& r : c.items) {
        QString range = r.Range;
        out << ++n << ". " << r.ItemName << "  " << r.Time << "  " << r.Size << "  " << (range.isEmpty() ? "All" : range)
            << (r.Inc == QLatin1String("1") ? "" : "  (unmarked)") << "\n    " << r.Source << "\n";
    }
    out << n << " items";
    if (c.dropped > 0) out << " (" << c.dropped << " whose files are gone left out)";
    out << "\n";
    return 0;
}

} // namespace

int RunList(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.value(0) == QLatin1String("add")) return add(args.mid(1), out, err);
    if (args.value(0) == QLatin1String("show")) return show(args.mid(1), out, err);
    err << "Usage: reelbatch-cli list add LIST FILE... [--allow-duplicates] | list show LIST\n";
    return 2;
}

} // namespace rb::cli
