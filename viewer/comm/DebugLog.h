#pragma once

namespace krv {

// Diagnostic line for developers: written to stderr only when KRV_DEBUG is set.
void DebugLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace krv
