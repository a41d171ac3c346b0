#pragma once

#include <cstddef>
#include <string>

namespace krv {

enum class TReadStatus { rsOk, rsMissing, rsFailed, rsTooLarge };

// Reads a whole file of at most maxBytes. errno tells why on failure.
TReadStatus ReadFileBytes(const std::string& path, std::string& out, size_t maxBytes);

// The system's text for the last failure, after the file name, as error messages show it.
std::string OpenErrorText(const std::string& path, int err);

}  // namespace krv
