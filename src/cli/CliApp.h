#pragma once
#include <QStringList>

namespace rb::cli {
// Runs one command of the command-line front-end; returns the exit code.
int Run(const QStringList& arguments);
} // namespace rb::cli
