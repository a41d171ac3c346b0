#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct zip;

namespace krv {

// An XLSX package in memory, to read some of its parts. Parts are bounded: a part larger
// than the limit given is not read.
class TXlsxParts {
public:
    // Not a readable zip archive: Ok() is false and nothing is read. The bytes must
    // outlive the package.
    explicit TXlsxParts(const std::vector<uint8_t>& bytes);
    ~TXlsxParts();
    TXlsxParts(const TXlsxParts&) = delete;
    TXlsxParts& operator=(const TXlsxParts&) = delete;

    bool Ok() const { return fZip != nullptr; }
    // The whole part; none when it is missing, unreadable or over the limit.
    std::optional<std::string> Read(const std::string& part, size_t limit) const;
    // The start of a part, at most limit bytes of it (all of it when shorter); none when
    // it is missing or unreadable.
    std::optional<std::string> ReadPrefix(const std::string& part, size_t limit) const;
    // The internal relationships of a part ("" for the package): id, type and the part
    // they lead to.
    struct TRelationship {
        std::string id, type, target;
    };
    std::vector<TRelationship> Relationships(const std::string& part) const;
    // The part that a relationship of the given type (the end of its type URI, such as
    // "/styles") leads to from a part ("" for the package itself).
    std::optional<std::string> Related(const std::string& part, const std::string& type) const;

private:
    zip* fZip = nullptr;  // read-only, over the bytes
};

}  // namespace krv
