/*
 * Exercises the wire encoding in Wire.h against the in-memory TMemStream. Writers append
 * little-endian values and strings to the stream and return a number, and readers consume the same
 * layout starting at the stream's position. String writing is table-driven through WriteStrTest,
 * where each StrCase gives the expected bytes and the expected return value. Round-trip tests
 * write values, rewind with SetPosition(0) and read them back, then check that nothing is left
 * over and no overrun was flagged. Further tests pin down the edge behaviour: short reads fill
 * with zero and set Overrun, invalid UTF-8 is refused, UTF-16 is converted, and RemoveFront keeps
 * the position on the same byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MemStream.h"
#include "Wire.h"

namespace krv {
namespace {

std::vector<uint8_t> Bytes(const TMemStream& s) {
    return s.Bytes();
}

// One WriteStr case: bytes is the exact stream content expected, and result is the value WriteStr
// must return.
struct StrCase {
    std::string text;
    bool withCount;
    std::vector<uint8_t> bytes;
    int result;
};

// Lets gtest name a failing case by its text and count flag rather than printing the struct's raw
// bytes.
void PrintTo(const StrCase& c, std::ostream* os) {
    *os << '"' << c.text << '"' << (c.withCount ? " counted" : "");
}

class WriteStrTest : public ::testing::TestWithParam<StrCase> {};

TEST_P(WriteStrTest, WritesCountTextAndPad) {
    const auto& c = GetParam();
    TMemStream s;
    EXPECT_EQ(WriteStr(s, c.text, c.withCount), c.result);
    EXPECT_EQ(Bytes(s), c.bytes);
}

// Padding rounds the text itself up to a multiple of four, not counting the count byte. "abcde"
// gets 3 zeros with or without the count in front, "abcd" and the empty text get none, and an
// empty counted string is just its zero count. The return value is the text's byte length.
INSTANTIATE_TEST_SUITE_P(
    Texts, WriteStrTest,
    ::testing::Values(
        StrCase{"abcde", true, {5, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}, 5},
        StrCase{"abcde", false, {'a', 'b', 'c', 'd', 'e', 0, 0, 0}, 5}, StrCase{"", true, {0}, 0},
        StrCase{"", false, {}, 0}, StrCase{"abcd", false, {'a', 'b', 'c', 'd'}, 4},
        // two three-byte characters: 6 bytes and 2 pad bytes
        StrCase{"\xE6\xB0\xB4\xE4\xBD\x8D", false, {0xE6, 0xB0, 0xB4, 0xE4, 0xBD, 0x8D, 0, 0}, 6}));

// The four writes take 4, 8, 8 and 1 bytes, 21 in all. Since -2 is written first, its bytes FE FF
// FF FF open the stream.
TEST(Wire, WritersReturnTheirTypeCodes) {
    TMemStream s;
    EXPECT_EQ(WriteInt32(s, -2), 254);
    EXPECT_EQ(WriteDouble(s, 1.5), 253);
    EXPECT_EQ(WriteInt64(s, 1), 252);
    EXPECT_EQ(WriteByte(s, 7), 251);
    EXPECT_EQ(s.Size(), 21u);
    EXPECT_EQ(s.Bytes()[0], 0xFE);  // little-endian two's complement
    EXPECT_EQ(s.Bytes()[3], 0xFF);
}

TEST(Wire, ReadsBackWhatWasWritten) {
    TMemStream s;
    WriteInt32(s, -123456);
    WriteInt64(s, -9876543210LL);
    WriteDouble(s, -0.25);
    WriteStr(s, "Tag\xE2\x82\xAC", true);
    s.SetPosition(0);
    EXPECT_EQ(ReadInt32(s), -123456);
    EXPECT_EQ(ReadInt64(s), -9876543210LL);
    EXPECT_EQ(ReadDouble(s), -0.25);
    // A length of -1 reads it from the count byte, and true skips the pad. The 6-byte text
    // therefore ends after 2 pad bytes, leaving 4+8+8+1+6+2 = 29 bytes consumed and nothing
    // remaining.
    EXPECT_EQ(ReadStr(s, -1, true), "Tag\xE2\x82\xAC");
    EXPECT_EQ(s.Remaining(), 0u);
    EXPECT_FALSE(s.Overrun());
}

TEST(Wire, ReadStrPadMovesToTheNextMultipleOfFour) {
    TMemStream s(std::string("abc\0xyzw", 8));
    EXPECT_EQ(ReadStr(s, 3, true), "abc");
    // With padding on, three bytes are rounded up to four.
    EXPECT_EQ(s.Position(), 4u);
    s.SetPosition(0);
    EXPECT_EQ(ReadStr(s, 3, false), "abc");
    EXPECT_EQ(s.Position(), 3u);
    s.SetPosition(0);
    EXPECT_EQ(ReadStr(s, 0, true), "");
    // A zero length moves nothing, even with padding on.
    EXPECT_EQ(s.Position(), 0u);
}

TEST(Wire, ReadWStrDecodesUtf16AndReplacesLoneSurrogates) {
    // "AB" + U+6C34 (6 bytes: three code units)
    TMemStream a(std::string("A\0B\0\x34\x6C", 6));
    // The length argument counts bytes, not characters.
    EXPECT_EQ(ReadWStr(a, 6), "AB\xE6\xB0\xB4");
    // count byte first; a lone high surrogate becomes U+FFFD
    TMemStream b(
        std::string("\x04\x00\xD8"
                    "C\0",
                    5));
    // As with ReadStr, -1 takes the byte count from the stream first.
    EXPECT_EQ(ReadWStr(b, -1),
              "\xEF\xBF\xBD"
              "C");
    // a surrogate pair
    TMemStream c(std::string("\x3D\xD8\x00\xDE", 4));
    EXPECT_EQ(ReadWStr(c, 4), "\xF0\x9F\x98\x80");
}

TEST(Wire, ReadersStayInsideTheStream) {
    TMemStream s(std::string("\x01\x02", 2));
    // The two bytes present become the low half. The position stops at the end instead of running
    // past it.
    EXPECT_EQ(ReadInt32(s), 0x0201);  // missing bytes read as zero
    EXPECT_TRUE(s.Overrun());
    EXPECT_EQ(s.Position(), 2u);

    TMemStream t(
        std::string("\xC8"
                    "ab",
                    3));  // count 200 with 2 bytes behind it
    // A count larger than what is left yields nothing rather than the two bytes that are there.
    EXPECT_EQ(ReadStr(t, -1, true).size(), 0u);
    EXPECT_TRUE(t.Overrun());
}

TEST(Wire, InvalidUtf8IsRefused) {
    const std::vector<std::string> bad = {"\xFF", "\xC0\x80", "\xE6\xB0", "\xED\xA0\x80",
                                          "\xF4\x90\x80\x80"};
    for (const auto& b : bad) {
        TMemStream s(b);
        // On invalid text the reader returns empty and flags Overrun, the same signal as running
        // out of bytes.
        EXPECT_EQ(ReadStr(s, static_cast<int>(b.size()), false), "") << testing::PrintToString(b);
        EXPECT_TRUE(s.Overrun());
        EXPECT_FALSE(IsValidUtf8(b));
    }
    EXPECT_TRUE(IsValidUtf8("plain \xE6\xB0\xB4 \xF0\x9F\x98\x80"));
}

TEST(MemStream, RemoveFrontKeepsTheRestAndPosition) {
    TMemStream s(std::string("abcdef"));
    s.SetPosition(4);
    // Position 4 was on 'e'. After three bytes are dropped it becomes 1, still on 'e'.
    s.RemoveFront(3);
    EXPECT_EQ(s.View(), "def");
    EXPECT_EQ(s.Position(), 1u);
    // Removing more than the size empties the stream instead of failing.
    s.RemoveFront(10);
    EXPECT_EQ(s.Size(), 0u);
}

}  // namespace
}  // namespace krv
