#pragma once
// Where the program keeps its files: the data folder (scenarios, lists, history, notes,
// help pages) and the config folder (the settings store). REELBATCH_HOME moves both.
#include <QString>
#include <QStringList>

namespace rb {

// Each ends with "/".
QString DataDir();
QString ConfigDir();
// The folder of files shipped with the program that seed the data folder.
QString ShippedDataDir();
// Lets the program and tests name the shipped folder explicitly.
void SetShippedDataDir(const QString& dir);
// True when a program in this folder is one of the build folder's (not an installed one).
bool RunsFromBuildTree(const QString& programDir);
// The folder of the help pages, ending with "/".
QString HelpDir();
// Creates both folders and copies every shipped file that the data folder lacks; never
// overwrites what is there. Returns false when the data folder cannot be made.
bool PrepareDataFolders();
// Shipped files (relative to the data folder) restored whenever they are missing.
const QStringList& AlwaysRestoredFiles();

} // namespace rb
