#pragma once
// The destination folder of a run, as every tool that writes into one checks it at its start.
#include <QString>

namespace rb::run {

// A missing folder is offered for creation ("The folder <path> not exist. ..."), and a folder
// that cannot be made is said; false when the run cannot start there. The temporary files that
// conversions of programs since killed left in it are removed. `folder` ends with "/".
bool PrepareDestinationFolder(const QString& folder);

} // namespace rb::run
