#pragma once

#include <QString>

namespace krv {

// The launcher file type on the desktop: a shared-mime-info package for "*.krvmv" and a
// desktop entry that opens such files with this launcher, both under $XDG_DATA_HOME, then the
// desktop's caches are refreshed when their tools exist. Failures are silent.
void RegisterFileType(const QString& launcherPath);
void UnregisterFileType();

}  // namespace krv
