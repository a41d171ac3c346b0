/*
 * Formats a printf-style line and writes it to stderr, but only when KRV_DEBUG is set; the
 * variable is read once, on the first call.
 */
#include "DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace krv {

void DebugLog(const char* fmt, ...) {
    static const bool enabled = std::getenv("KRV_DEBUG") != nullptr;
    if (!enabled) return;
    char line[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "%s\n", line);
}

}  // namespace krv
