/*
 * Implements the little-endian frame encoding used by the test server's replies. TFrameWriter
 * appends integers, raw bytes and texts to a byte vector, padding texts with zeros to a multiple
 * of four, optionally behind a one-byte count; ReplyHeader reserves a four-byte length slot that
 * Finish fills with the total size. TFrameReader walks a span by position, and every read passes
 * through Take: on a short buffer the reader is marked failed and moved to the end, so all later
 * reads return zeros or empties as well.
 */
#include "Frame.h"

#include <bit>
#include <type_traits>

namespace krv::test {

namespace {

// Goes through the unsigned type so the shifts are defined for negative values; int32 -2 is
// written as FE FF FF FF.
template <typename T>
void PutLittle(std::vector<uint8_t>& out, T v) {
    using U = std::make_unsigned_t<T>;
    auto u = static_cast<U>(v);
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// Inverse of PutLittle; the caller must already have checked, through Take, that sizeof(T) bytes
// are there.
template <typename T>
T GetLittle(const uint8_t* p) {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(p[i]) << (8 * i);
    return static_cast<T>(u);
}

}  // namespace

// Zero bytes that round count up to a multiple of four: 5 gives 3, 8 gives 0, 0 gives 0; the outer
// % 4 turns a result of 4 into 0.
size_t PadOf(size_t count) {
    return (4 - count % 4) % 4;
}

void TFrameWriter::I32(int32_t v) {
    PutLittle(bytes_, v);
}

void TFrameWriter::I64(int64_t v) {
    PutLittle(bytes_, v);
}

// A double goes out as its 8-byte bit pattern, lowest byte first.
void TFrameWriter::F64(double v) {
    PutLittle(bytes_, std::bit_cast<int64_t>(v));
}

void TFrameWriter::Bytes(std::span<const uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

void TFrameWriter::Bytes(std::string_view data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
}

void TFrameWriter::PaddedText(std::string_view text) {
    Bytes(text);
    // The pad follows the text's own length, not the frame position, so the output stays aligned
    // only if the text started on a multiple of four.
    bytes_.resize(bytes_.size() + PadOf(text.size()), 0);
}

void TFrameWriter::CountedText(std::string_view text) {
    // Texts longer than 255 bytes are cut so the count fits one byte. "ab" becomes 02 'a' 'b' 00
    // 00: two pad bytes from the text length alone.
    text = text.substr(0, 255);
    U8(static_cast<uint8_t>(text.size()));
    PaddedText(text);
}

void TFrameWriter::ShortText(std::string_view text) {
    text = text.substr(0, 255);
    U8(static_cast<uint8_t>(text.size()));
    Bytes(text);
}

void TFrameWriter::PadToFour() {
    // Unlike PaddedText, pads relative to the size of the whole frame so far.
    bytes_.resize(bytes_.size() + PadOf(bytes_.size()), 0);
}

void TFrameWriter::PatchI32(size_t offset, int32_t v) {
    // An offset without four bytes behind it is ignored without a sign.
    if (offset + 4 > bytes_.size()) return;
    auto u = static_cast<uint32_t>(v);
    for (size_t i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(u >> (8 * i));
}

std::vector<uint8_t> TFrameWriter::Finish() {
    // A frame shorter than its own length field is grown to four bytes, so an empty writer
    // finishes as 04 00 00 00.
    if (bytes_.size() < 4) bytes_.resize(4, 0);
    PatchI32(0, static_cast<int32_t>(bytes_.size()));
    return std::move(bytes_);
}

bool TFrameReader::Take(size_t count) {
    // Failure sticks: pos_ moves to the end, Remaining becomes 0, and every later Take of a
    // nonzero count fails too.
    if (!ok_ || count > Remaining()) {
        ok_ = false;
        pos_ = data_.size();
        return false;
    }
    // Take only checks; each caller advances pos_ itself after reading.
    return true;
}

uint8_t TFrameReader::U8() {
    if (!Take(1)) return 0;
    return data_[pos_++];
}

int32_t TFrameReader::I32() {
    if (!Take(4)) return 0;
    auto v = GetLittle<int32_t>(data_.data() + pos_);
    pos_ += 4;
    return v;
}

int64_t TFrameReader::I64() {
    if (!Take(8)) return 0;
    auto v = GetLittle<int64_t>(data_.data() + pos_);
    pos_ += 8;
    return v;
}

double TFrameReader::F64() {
    return std::bit_cast<double>(I64());
}

std::string TFrameReader::Text(size_t count, bool pad) {
    if (!Take(count)) return {};
    std::string text(reinterpret_cast<const char*>(data_.data() + pos_), count);
    pos_ += count;
    // The text is returned even when its pad bytes are missing, but that skip then marks the
    // reader failed.
    if (pad) Skip(PadOf(count));
    return text;
}

std::vector<uint8_t> TFrameReader::Bytes(size_t count) {
    if (!Take(count)) return {};
    std::vector<uint8_t> out(data_.begin() + pos_, data_.begin() + pos_ + count);
    pos_ += count;
    return out;
}

void TFrameReader::Skip(size_t count) {
    if (Take(count)) pos_ += count;
}

// Layout: an i32 length placeholder that Finish fills, up to four magic bytes, then the i32
// status. A magic shorter than four bytes is not padded.
TFrameWriter ReplyHeader(std::string_view magic, int32_t status) {
    TFrameWriter w;
    w.I32(0);
    w.Bytes(magic.substr(0, 4));
    w.I32(status);
    return w;
}

// With a four-byte magic this is twelve bytes whose length field reads 12.
std::vector<uint8_t> StatusFrame(std::string_view magic, int32_t status) {
    return ReplyHeader(magic, status).Finish();
}

}  // namespace krv::test
