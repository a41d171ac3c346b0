#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// In-memory byte stream with a current position; grows when written past its end.
// Reads never leave the stream: a read that wants more bytes than remain yields
// zeros for the missing ones, moves to the end and marks the stream as overrun.
class TMemStream {
public:
    TMemStream() = default;
    explicit TMemStream(std::vector<uint8_t> bytes) : fData(std::move(bytes)) {}
    explicit TMemStream(std::string_view bytes) : fData(bytes.begin(), bytes.end()) {}

    size_t Size() const { return fData.size(); }
    size_t Position() const { return fPos; }
    void SetPosition(size_t pos) { fPos = pos > fData.size() ? fData.size() : pos; }
    size_t Remaining() const { return fData.size() - fPos; }
    bool Overrun() const { return fOverrun; }
    void ClearOverrun() { fOverrun = false; }
    // Marks a failed decode (for example a text that is not UTF-8) like an overrun.
    void MarkBad() { fOverrun = true; }

    const uint8_t* Data() const { return fData.data(); }
    uint8_t* Data() { return fData.data(); }
    const std::vector<uint8_t>& Bytes() const { return fData; }
    std::string_view View() const {
        return {reinterpret_cast<const char*>(fData.data()), fData.size()};
    }

    // Copies n bytes to out; false (and zero fill) when fewer remain.
    bool Read(void* out, size_t n);
    // Moves the position n bytes on; false when fewer remain (position ends at the end).
    bool Skip(size_t n);
    void Write(const void* in, size_t n);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

    // Drops the first n bytes, moving the rest to the front; the position moves with the data.
    void RemoveFront(size_t n);
    void Clear();
    void Resize(size_t n);
    // Overwrites 4 bytes at offset (little-endian) without moving the position.
    void PutInt32At(size_t offset, int32_t v);
    // Reads a little-endian 32-bit value at offset; 0 when it is out of range.
    int32_t PeekInt32At(size_t offset) const;

private:
    std::vector<uint8_t> fData;
    size_t fPos = 0;
    bool fOverrun = false;
};

}  // namespace krv
