#pragma once

#include <cstddef>
#include <string>

namespace krv {

// Reads a whole file of at most maxBytes; `error` says why on failure.
bool ReadTextFile(const std::string& path, std::string& bytes, std::string& error,
                  size_t maxBytes = 4u << 20);

// Writes a file atomically: a temporary file beside it, flushed to disk, then renamed over
// it, so a failure leaves the old file whole. An existing file keeps its mode, a new one
// is private to the user.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace krv
