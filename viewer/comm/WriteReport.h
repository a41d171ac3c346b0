#pragma once

#include <cstdint>
#include <string>

namespace krv {

// How a write handed to the write sender ended.
enum class TWriteEnd : uint8_t {
    Answered,  // the server replied
    NoReply,   // sent whole but not answered: the server may still carry it out
    Failed,    // never left (no host, no connection, not sent whole)
};

struct TWriteReport {
    TWriteEnd end = TWriteEnd::Answered;
    std::string targets;  // the written keys, ", " between them
    std::string why;      // of a failure: the connection's text, when there is one
};

// The text of a write that did not leave: the keys and why, when known.
std::string WriteFailureText(const std::string& targets, const std::string& why);
// What the operator is told of a write's end ("" for an answered one).
std::string WriteReportText(const TWriteReport& r);

}  // namespace krv
