#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace krv::test {

// One request as the server received it.
struct TRecordedRequest {
    std::vector<uint8_t> raw;  // the whole frame
    uint32_t command = 0;      // offset 8
    std::string magic;         // offset 4
    // Login texts of the header; empty for frames without them.
    std::string customer, project, user, password;
    std::vector<uint8_t> body;  // bytes after the header
    bool headerOk = true;       // false when the login texts ran past the frame
};

// Splits a whole request frame into header fields and body.
TRecordedRequest ParseRequest(std::vector<uint8_t> frame);

}  // namespace krv::test
