#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace krv::test {

// Little-endian frame builder of the test server. Kept apart from the client's
// encoder on purpose: a fault there must not be mirrored here.
class TFrameWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void I32(int32_t v);
    void I64(int64_t v);
    void F64(double v);
    void Bytes(std::span<const uint8_t> data);
    void Bytes(std::string_view data);
    // Text followed by zero bytes up to a multiple of four of its own length.
    void PaddedText(std::string_view text);
    // One count byte, then the padded text (the count byte is not part of the pad).
    void CountedText(std::string_view text);
    // One count byte, then the text without pad (alarm payloads).
    void ShortText(std::string_view text);
    // Zero bytes up to the next multiple of four of the frame size.
    void PadToFour();
    void PatchI32(size_t offset, int32_t v);

    size_t Size() const { return bytes_.size(); }
    // Writes the frame size into the first four bytes and hands the frame out.
    std::vector<uint8_t> Finish();
    // Hands the bytes out as written (payloads that are not frames).
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

// Bounded little-endian reader. Reading past the end yields zeros and marks the
// reader failed instead of touching memory outside the frame.
class TFrameReader {
public:
    explicit TFrameReader(std::span<const uint8_t> data, size_t pos = 0) : data_(data), pos_(pos) {}

    uint8_t U8();
    int32_t I32();
    int64_t I64();
    double F64();
    std::string Text(size_t count, bool pad);
    std::string CountedText() { return Text(U8(), true); }
    std::vector<uint8_t> Bytes(size_t count);
    void Skip(size_t count);
    void SkipPadOf(size_t count) { Skip((4 - count % 4) % 4); }

    bool Ok() const { return ok_; }
    size_t Pos() const { return pos_; }
    size_t Remaining() const { return data_.size() - pos_; }

private:
    bool Take(size_t count);

    std::span<const uint8_t> data_;
    size_t pos_;
    bool ok_ = true;
};

size_t PadOf(size_t count);

// A reply of just length, magic and status.
std::vector<uint8_t> StatusFrame(std::string_view magic, int32_t status);

// Starts a reply with a placeholder length, the magic and the status word.
TFrameWriter ReplyHeader(std::string_view magic, int32_t status);

}  // namespace krv::test
