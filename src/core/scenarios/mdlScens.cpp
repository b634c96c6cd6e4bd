/*
 * Keeps scenarios as "<name>.xml" files in the Scens folder under DataDir and parses the file
 * again through ScenarioDocument for each operation. Loading and comparing walk ScenarioFields in
 * order, reaching each field through its element name or through its Scenario member pointer.
 * Saving writes through WriteScenarioFile, but only after the name passes IsStorableScenName.
 * CheckScens repairs the folder from the shipped data folder or from the built-in "A General"
 * recipe. CurrentScenario supplies the single model that the rest of the program shares.
 */
#include "mdlScens.h"

#include "ScenarioFile.h"
#include "ScenarioModel.h"
#include "ShippedScenarios.h"
#include "core/files/FileHelpers.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace rb {

namespace {

const QString kExt = QStringLiteral(".xml");

// Scenario names are file names; a name file systems cannot carry is never turned into a path.
constexpr int kMaxNameBytes = 255 - 4;

void report(const ScenarioDocument& doc, QString* parseMessage) {
    if (parseMessage)
        *parseMessage = doc.parseMessage();
    else
        MsgBox(doc.parseMessage());
}

QString blanks(int n) {
    return QString(n, QLatin1Char(' '));
}

// Only blanks count as blanks around a value, as the editor trims them.
QString trimBlanks(const QString& s) {
    // Tabs and other white space stay: "  x \t " becomes "x \t", since the backward scan stops at
    // the tab.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// Requires the blank after "A" and is case-sensitive: "A General" matches, while "Apple" and "a
// list" do not.
bool startsWithA(const QString& n) {
    return n.startsWith(QLatin1String("A "));
}

} // namespace

QString ScensFolder() {
    return DataDir() + QStringLiteral("Scens/");
}

QString ScenFilePath(const QString& name) {
    return ScensFolder() + name + kExt;
}

bool IsStorableScenName(const QString& name) {
    if (name.isEmpty()) return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0))) return false;
    // Counts bytes in QFile's file-name encoding, not characters, leaving room for the four-byte
    // ".xml" within 255; with UTF-8 names, 126 two-byte characters make 252 bytes and are refused.
    return QFile::encodeName(name).size() <= kMaxNameBytes;
}

QStringList ListScens() {
    QDir dir(ScensFolder());
    if (!dir.exists()) return {};
    // Hidden files are listed too, the case-sensitive filter leaves out "X.XML", and no sorting is
    // asked for because the names are sorted below.
    const QStringList files = dir.entryList({QStringLiteral("*.xml")},
                                            QDir::Files | QDir::Hidden | QDir::CaseSensitive, QDir::NoSort);
    QStringList names;
    names.reserve(files.size());
    for (const QString& f : files)
        names << f.left(f.size() - 4);
    // Names beginning with "A " come before all others, and a case-insensitive comparison orders
    // each group. A tie such as "abc" against "ABC" falls back to the exact comparison, which puts
    // "ABC" first, so the order never depends on the directory.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const bool aa = startsWithA(a), ba = startsWithA(b);
        if (aa != ba) return aa;
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool ScenExists(const QString& name) {
    return ListScens().contains(name);
}

bool IsBuiltInScen(const QString& name) {
    return name == DefaultScenName || startsWithA(name) || name == DefaultFormat().description ||
           name == FormatTable()[0].description;
}

QString GetScenValue(const QString& element, const QString& name, QString* parseMessage) {
    ScenarioDocument doc;
    if (!doc.load(ScenFilePath(name))) report(doc, parseMessage);
    return doc.value(element).value_or(QString());
}

bool LoadScen(ScenarioModel& model, const QString& name, QString* parseMessage) {
    return LoadScenFile(model, ScenFilePath(name), parseMessage);
}

bool LoadScenFile(ScenarioModel& model, const QString& path, QString* parseMessage) {
    ScenarioDocument doc;
    const bool ok = doc.load(path);
    if (!ok) {
        report(doc, parseMessage);
        return false;
    }
    for (const ScenarioField& f : ScenarioFields()) {
        const QString element = QString::fromLatin1(f.element);
        // Only elements present in the file reach the model; a missing one leaves that field as it
        // was.
        if (const auto v = doc.value(element)) model.setStoredValue(element, *v);
    }
    return true;
}

bool SelectScen(ScenarioModel& model, const QString& name, QString* parseMessage) {
    const bool ok = LoadScen(model, name, parseMessage);
    // The rules run again even after a failed load, over the values the model kept.
    model.rerunPresetRules();
    return ok;
}

bool IsScenChanged(const Scenario& current, const QString& name, QString* parseMessage) {
    // One parse serves all 24 comparisons.
    ScenarioDocument doc;
    if (!doc.load(ScenFilePath(name))) {
        report(doc, parseMessage);
        return true;
    }
    for (const ScenarioField& f : ScenarioFields()) {
        const QString stored = doc.value(QString::fromLatin1(f.element)).value_or(QString());
        const QString& mine = current.*(f.member);
        // Check fields compare as whole numbers: a stored " 1 " equals "1", while a stored text
        // that is empty or not a number always counts as a change.
        if (f.kind == FieldKind::Check) {
            bool ok = false;
            const int n = stored.trimmed().toInt(&ok);
            if (!ok || n != mine.toInt()) return true;
        } else if (trimBlanks(mine) != trimBlanks(stored)) {
            return true;
        }
    }
    return false;
}

bool IsScenChanged(const ScenarioModel& model, const QString& name, QString* parseMessage) {
    return IsScenChanged(model.current(), name, parseMessage);
}

PromptAnswer SaveScen(const Scenario& current, const QString& name) {
    const PromptAnswer a = Ask(QStringLiteral("Save current values to the '") + name +
                                   QStringLiteral("' scenario?") + blanks(43),
                               PromptButtons::YesNoCancel);
    // No and Cancel come back as they are, and nothing is written.
    if (a != PromptAnswer::Yes) return a;
    if (const SaveResult r = SaveScenAs(current, name); !r) {
        MsgBox(ScenNotSavedMessage(name, r));
        return PromptAnswer::Cancel;
    }
    return a;
}

SaveResult SaveScenAs(const Scenario& current, const QString& name) {
    if (!IsStorableScenName(name))
        return SaveResult::Failed(QStringLiteral("the name cannot be the name of a file"));
    MakeFolder(ScensFolder());
    return WriteScenarioFile(ScenFilePath(name), current);
}

QString ScenNotSavedMessage(const QString& name, const SaveResult& r) {
    return QStringLiteral("The scenario '") + name + QStringLiteral("' could not be saved: ") + r.error();
}

bool EraseScen(const QString& name) {
    if (name == DefaultScenName) {
        MsgBox(QStringLiteral("Cannot erase default scenario.") + blanks(11));
        return false;
    }
    if (Ask(QStringLiteral("Erase the '") + name + QStringLiteral("' converting scenario?") + blanks(43),
            PromptButtons::YesNo) != PromptAnswer::Yes)
        return false;
    // A name that cannot be a file is never turned into a path; the result of remove is not
    // checked, so true means only that the user said Yes.
    if (IsStorableScenName(name)) QFile::remove(ScenFilePath(name));
    return true;
}

namespace {
// True when the scenario's file is there and parses.
bool ScenFileReadable(const QString& path) {
    ScenarioDocument doc;
    return doc.load(path);
}
} // namespace

void CheckScens() {
    const QString folder = ScensFolder();
    if (!FolderExists(folder)) MakeFolder(folder);
    const QString shipped = ShippedDataDir();
    const QString shippedScens = shipped.isEmpty() ? QString() : shipped + QStringLiteral("Scens/");
    QStringList names{DefaultScenName};
    if (!shippedScens.isEmpty()) {
        for (const QString& f :
             QDir(shippedScens).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
            const QString name = f.left(f.size() - kExt.size());
            if (name != DefaultScenName) names << name;
        }
    }
    // "A General" comes back whenever it is missing; every shipped scenario whose file is
    // there but empty or unreadable (a write cut short by a full disk) comes back as shipped.
    // A shipped scenario the user removed stays removed.
    for (const QString& name : names) {
        const QString path = ScenFilePath(name);
        const QFileInfo info(path);
        // A dangling symbolic link counts as there, so it is handled like an unreadable file
        // rather than like a removed scenario.
        const bool there = info.exists() || info.isSymLink();
        if (!there && name != DefaultScenName) continue;
        if (there && ScenFileReadable(path)) continue;
        const QString copy = shippedScens + name + kExt;
        // The shipped copy is used only when it parses; if that fails or the copy fails, "A
        // General" falls back to the recipe below and any other name stays as it was.
        if (!shippedScens.isEmpty() && ScenFileReadable(copy) && CopyFileAtomic(copy, path)) continue;
        // Quiet: a folder that cannot be written shows as a scenario that cannot be read.
        if (name == DefaultScenName) (void)WriteScenarioFile(path, GeneralScenario());
    }
}

ScenarioModel& CurrentScenario() {
    // Lives until the process ends, so no window or tool can outlive it.
    static ScenarioModel* model = new ScenarioModel;
    return *model;
}

} // namespace rb
