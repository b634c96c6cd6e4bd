#pragma once
// The scenario store: one XML file per scenario in the data folder's "Scens/", named after
// the scenario. Listing, loading into the current scenario, comparing with the stored file,
// saving, erasing. Nothing is cached: every read parses the file again.
#include "Scenario.h"
#include "core/files/FileResult.h"
#include "core/settings/Prompt.h"

#include <QString>
#include <QStringList>

namespace rb {

class ScenarioModel;

// The name of the default scenario.
inline const QString DefaultScenName = QStringLiteral("A General");

// The scenario folder, ending with "/".
QString ScensFolder();
// The scenario's file: the folder, the name and ".xml".
QString ScenFilePath(const QString& name);
// False for a name no file of the scenario folder can carry: empty, holding "/" or a NUL,
// or too long for a file name. Such names are never written or deleted.
bool IsStorableScenName(const QString& name);

// The scenario names: every "*.xml" file of the folder without its last four characters.
// Sorted so that "A General" and the other names beginning with "A " come first, then the
// rest by name regardless of letter case. Empty when the folder is missing or empty.
QStringList ListScens();
// True when the listing holds exactly this name (letter case counts).
bool ScenExists(const QString& name);
// "A General", names beginning with "A ", and the descriptions of the default format and
// of the first entry of the format table: the editor offers no erasing for these.
bool IsBuiltInScen(const QString& name);

// How a failed parse is reported: with parseMessage null the message ("code", CR LF,
// "reason") is shown through the prompt service; otherwise it is handed back there and
// nothing is shown.

// The text of the named element of the scenario's file; "" when it is missing.
QString GetScenValue(const QString& element, const QString& name, QString* parseMessage = nullptr);
// Sets the model's 24 fields from the scenario's file in file order, each as loading does
// (a missing element or a text that is no item keeps the field). False when the file could
// not be parsed; the fields then keep their values.
bool LoadScen(ScenarioModel& model, const QString& name, QString* parseMessage = nullptr);
// The same from a scenario file named by its path, wherever it lies.
bool LoadScenFile(ScenarioModel& model, const QString& path, QString* parseMessage = nullptr);
// What selecting a scenario in the editor's list does: LoadScen, then the sample, video
// rate and audio rate rules run again so the derived numbers show the presets.
bool SelectScen(ScenarioModel& model, const QString& name, QString* parseMessage = nullptr);
// True when any field differs from the stored file (blanks around a text don't count), when
// an element is missing, or when the file cannot be parsed.
bool IsScenChanged(const Scenario& current, const QString& name, QString* parseMessage = nullptr);
bool IsScenChanged(const ScenarioModel& model, const QString& name, QString* parseMessage = nullptr);

// Asks whether to save the values to the named scenario (Yes, No, Cancel) and writes them
// on Yes. Returns the answer; a Yes whose save failed is told to the user and comes back as
// Cancel, so the caller stays where it is with the values.
PromptAnswer SaveScen(const Scenario& current, const QString& name);
// Writes the values to the named scenario's file, creating or replacing it without asking.
// Fails, leaving no file, when the name cannot be stored or the folder cannot be written.
SaveResult SaveScenAs(const Scenario& current, const QString& name);
// "The scenario '<name>' could not be saved: " and the reason.
QString ScenNotSavedMessage(const QString& name, const SaveResult& r);
// Refuses "A General" with a message; otherwise asks and, on Yes, deletes the file. Returns
// true when the user agreed (the caller refills its list then), also when there was no file.
bool EraseScen(const QString& name);

// Makes the scenario folder when it is missing and brings back "A General" when its file is
// missing: the shipped copy, or the built-in recipe when none ships. A shipped scenario whose
// file is there but empty or unreadable is put back from the shipped copy as well.
void CheckScens();

// The one current scenario of the program, which the editor window shows and the batch
// tools read.
ScenarioModel& CurrentScenario();

} // namespace rb
