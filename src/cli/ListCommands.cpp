#include "ListCommands.h"

#include "CliPrompt.h"
#include "CommandOptions.h"
#include "ItemEditOptions.h"
#include "core/files/FileHelpers.h"
#include "core/lists/FileAdder.h"
#include "core/lists/ItemsList.h"
#include "core/lists/ListFolder.h"
#include "core/text/TextHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

#include <cstring>

namespace rb::cli {

QString ResolveListPath(const QString& arg) {
    // A name is a list of the lists folder; only what is plainly a path is taken as one, so a
    // file of the current folder that shares the name is never touched.
    if (arg.contains(QLatin1Char('/')) || arg.endsWith(ListFileExtension))
        return QFileInfo(arg).absoluteFilePath();
    return ItemsMainDir() + arg + ListFileExtension;
}

namespace {

// Reads the list as it is on disk, every record kept (one whose source is away, on an
// unmounted drive, stays). False, having said why, when the list cannot be read or the file
// is not an items list: such a file is never written over.
bool readWhole(ItemsList& list, QTextStream& err) {
    const ReadResult<ListLoad> r = list.Load(KeepEverySource);
    if (r.unreadable()) {
        err << "The list " << list.path() << " cannot be read: " << r.error() << "\n";
        return false;
    }
    if (r.ok() && !r.value().isList) {
        err << list.path() << " is not an items list; it is left as it is.\n";
        return false;
    }
    return true;
}

int add(const QStringList& args, QTextStream& out, QTextStream& err) {
    bool allowDuplicates = false;
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--allow-duplicates")) {
            allowDuplicates = true;
        } else if (a == QLatin1String("--")) {
            // Everything after it is a file, also one whose name begins with "-".
            rest << args.mid(i + 1);
            break;
        } else {
            rest << a;
        }
    }
    if (rest.size() < 2) {
        err << "Usage: reelbatch-cli list add LIST [--allow-duplicates] [--] FILE...\n";
        return 2;
    }
    const QString listPath = ResolveListPath(rest.takeFirst());
    ItemsList list(listPath);
    if (!readWhole(list, err)) return 1;
    if (const int e = MakeFolder(GetParentFolder(listPath)); e != 0) {
        err << "The list " << listPath << " cannot be written: " << QString::fromLocal8Bit(::strerror(e))
            << "\n";
        return 1;
    }
    // The files are probed against the list as it was read; the rows go in at the end, under
    // the lock, into the list as it is then, so that adds running at the same time all stay.
    std::vector<ItemRecord> taken;
    QStringList paths;
    for (const QString& f : rest)
        paths << QFileInfo(f).absoluteFilePath();

    int skipped = 0;
    FileAdder adder(
        paths, [&](const QString& p) { return IsFileInList(list.records(), p) || IsFileInList(taken, p); });
    adder.setDuplicatePolicy([&](const QString& p) {
        if (allowDuplicates) return PromptAnswer::Yes;
        err << "Already in the list, skipped: " << p << "\n";
        err.flush();
        ++skipped;
        return PromptAnswer::No;
    });
    QObject::connect(&adder, &FileAdder::accepted, [&](const ItemRecord& r) { taken.push_back(r); });
    QObject::connect(&adder, &FileAdder::passedOver, [&](const QString& path, const QString& reason) {
        err << QString(CannotAddMessage(path, reason)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            << "\n";
        err.flush();
    });
    QEventLoop loop;
    QObject::connect(&adder, &FileAdder::finished, &loop, &QEventLoop::quit);
    adder.start();
    loop.exec();

    std::vector<ItemRecord> added;
    const SaveResult saved = list.Update([&](ItemsList& l) {
        for (const ItemRecord& r : taken) {
            // Another command may have put the same file in since.
            if (!allowDuplicates && IsFileInList(l.records(), r.Source)) {
                err << "Already in the list, skipped: " << r.Source << "\n";
                ++skipped;
                continue;
            }
            l.append(r);
            added.push_back(r);
        }
        return !added.empty();
    });
    if (!saved) {
        err << "The list " << listPath << " cannot be written: " << saved.error() << "\n";
        err << "Nothing was added; the list is as it was.\n";
        return 1;
    }
    for (const ItemRecord& r : added)
        out << "Added: " << r.Source << " (" << r.Time << ", " << r.Size << ")\n";
    const int refused = static_cast<int>(paths.size()) - adder.acceptedCount() - skipped;
    out << added.size() << " added to " << listPath << "\n";
    return refused > 0 ? 1 : 0;
}

int show(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "Usage: reelbatch-cli list show LIST\n";
        return 2;
    }
    const QString listPath = ResolveListPath(args.first());
    ItemsList list(listPath);
    const ReadResult<ListLoad> c = list.Load();
    if (c.missing()) {
        err << "No items list at " << listPath << "\n";
        return 1;
    }
    if (!c.ok()) {
        err << "The list " << listPath << " cannot be read: " << c.error() << "\n";
        return 1;
    }
    if (!c.value().isList) {
        err << listPath << " is not an items list.\n";
        return 1;
    }
    int n = 0;
    for (const ItemRecord& r : list.records()) {
        QString range = r.Range;
        out << ++n << ". " << r.ItemName << "  " << r.Time << "  " << r.Size << "  "
            << (range.isEmpty() ? "All" : range) << (r.Inc == QLatin1String("1") ? "" : "  (unmarked)")
            << "\n    " << r.Source << "\n";
    }
    out << n << " items";
    if (c.value().dropped > 0) out << " (" << c.value().dropped << " whose files are gone left out)";
    out << "\n";
    return 0;
}

int set(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString usage = QStringLiteral(
        "Usage: reelbatch-cli list set LIST ROW [--all | --start HH:MM:SS --until HH:MM:SS | --size-mb N] "
        "[--title T] [--author A] [--comment C]\n");
    // No "--" here: every file is in the list already.
    CommandOptions options(CommandOptions::DoubleDash::NotAnOption);
    ItemEditOptions::AddTo(options);
    if (options.parse(args) != CommandOptions::Outcome::Read) {
        err << options.badArgument(QStringLiteral("list set")) << usage;
        return 2;
    }
    ItemEditOptions edit;
    edit.read(options);
    const QStringList rest = options.files();
    bool rowOk = false;
    const int row = rest.value(1).toInt(&rowOk);
    if (rest.size() != 2 || !rowOk || !edit.any()) {
        err << usage;
        return 2;
    }
    if (const QString bad = edit.check(); !bad.isEmpty()) {
        err << bad << "\n";
        return 2;
    }
    const QString listPath = ResolveListPath(rest.first());
    ItemsList list(listPath);
    if (!readWhole(list, err)) return 1;
    if (!FileExists(listPath)) {
        err << "No items list at " << listPath << "\n";
        return 1;
    }
    // The change is made to the list as it is on disk under the lock, so that a window or
    // another command changing it at the same time keeps its own change.
    // Rows are counted as `list show` counts them: items whose files are gone are passed over
    // (and kept in the file).
    int shown = 0;
    bool found = false;
    ItemRecord changed;
    const SaveResult saved = list.Update([&](ItemsList& l) {
        shown = 0;
        for (int i = 0; i < l.count(); ++i) {
            if (!FileExists(l.at(i).Source) || ++shown != row) continue;
            found = true;
            changed = l.at(i);
            edit.applyTo(changed);
            l.setRecord(i, changed);
            return true;
        }
        return false;
    });
    if (!found) {
        err << "The list " << listPath << " has no item " << rest.value(1) << " (it has " << shown << ").\n";
        return 1;
    }
    if (!saved) {
        err << "The list " << listPath << " cannot be written: " << saved.error() << "\n";
        err << "Nothing was changed; the list is as it was.\n";
        return 1;
    }
    out << row << ". " << changed.ItemName << "  " << changed.Range << "\n";
    out << "    Title: " << changed.TagTitle << "\n    Author: " << changed.TagAuth
        << "\n    Comment: " << changed.TagComment << "\n";
    return 0;
}

} // namespace

int RunList(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.value(0) == QLatin1String("add")) return add(args.mid(1), out, err);
    if (args.value(0) == QLatin1String("show")) return show(args.mid(1), out, err);
    if (args.value(0) == QLatin1String("set")) return set(args.mid(1), out, err);
    err << "Usage: reelbatch-cli list add LIST FILE... [--allow-duplicates] | list show LIST | "
           "list set LIST ROW OPTIONS\n";
    return 2;
}

} // namespace rb::cli
