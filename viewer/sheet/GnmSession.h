#pragma once

// For sources built on the Gnumeric library (compiled with QT_NO_KEYWORDS).
#include <goffice/goffice.h>

namespace krv {

// Starts the library once per process and returns its command context. User-interface
// thread only.
GOCmdContext* GnmSession();

}  // namespace krv
