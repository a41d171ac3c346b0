// The comment-list parser, the upload payloads, the memo trim and the photo scaling.
#include <gtest/gtest.h>

#include "AlarmBytes.h"
#include "CommentList.h"
#include "CommentPayload.h"

namespace krv {
namespace {

// Writes one text entry in the layout ParseCommentList reads: id, 64-bit time, a zero photo flag,
// then the user and the text as short strings.
void PutComment(TMemStream& s, int32_t id, int64_t t, const std::string& user,
                const std::string& text) {
    WriteInt32(s, id);
    WriteInt64(s, t);
    WriteInt32(s, 0);
    PutShort(s, user);
    PutShort(s, text);
}

// A photo entry has no text field. After the user comes a declared byte count and then the raw
// bytes. These two may disagree, so bounds checks can be driven.
void PutPhoto(TMemStream& s, int32_t id, int64_t t, const std::string& user,
              const std::vector<uint8_t>& pic, int32_t declared) {
    WriteInt32(s, id);
    WriteInt64(s, t);
    WriteInt32(s, 7);  // any non-zero flag is a photo
    PutShort(s, user);
    WriteInt32(s, declared);
    s.Write(pic.data(), pic.size());
}

// The list head is an int32 zero followed by the entry count. Tests pass counts that are negative
// or far too large.
TMemStream Head(int32_t n) {
    TMemStream s;
    WriteInt32(s, 0);
    WriteInt32(s, n);
    return s;
}

TEST(CommentList, TextsAndPhotos) {
    TMemStream s = Head(3);
    // The high word of this time is 1. The parser keeps only the low 32 bits, so fdt comes back as
    // 1234.
    PutComment(s, 4, (int64_t{1} << 32) + 1234, "ann", "hello");
    PutPhoto(s, 5, 99, "bob", {0xFF, 0xD8, 1, 2}, 4);
    // A lone 0xFF byte is not valid UTF-8 and is read back as the three bytes of U+FFFD.
    PutComment(s, 6, 100, "\xFF", "x");
    s.SetPosition(0);
    std::vector<TCommentEntry> out;
    ASSERT_TRUE(ParseCommentList(s, out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].faid2, 4);
    EXPECT_EQ(out[0].fdt, 1234u);  // low 32 bits
    EXPECT_EQ(out[0].fuser, "ann");
    EXPECT_EQ(out[0].fComment, "hello");
    EXPECT_FALSE(out[0].fbPhoto);
    EXPECT_TRUE(out[1].fbPhoto);
    EXPECT_EQ(out[1].fPicture, (std::vector<uint8_t>{0xFF, 0xD8, 1, 2}));
    EXPECT_EQ(out[1].fComment, "");
    EXPECT_EQ(out[2].faid2, 6);  // the entry after the picture starts right behind it
    EXPECT_EQ(out[2].fuser, "\xEF\xBF\xBD");
}

// "ok" is the parser's return value. "kept" counts the entries already appended before a failure;
// those entries stay in out.
TEST(CommentList, Bounded) {
    auto photoWith = [](int32_t declared, size_t have) {
        TMemStream s = Head(2);
        PutComment(s, 1, 1, "u", "first");
        PutPhoto(s, 2, 2, "u", std::vector<uint8_t>(have, 1), declared);
        s.SetPosition(0);
        return s;
    };
    TMemStream cutText = Head(2);
    PutComment(cutText, 1, 1, "u", "first");
    PutComment(cutText, 2, 2, "u", "second");
    // Dropping the last three bytes cuts the second text short, so only "first" survives.
    cutText.Resize(cutText.Size() - 3);
    cutText.SetPosition(0);
    // The count INT32_MAX is far over what the bytes hold. Parsing fails after the one real entry
    // instead of reading on.
    TMemStream huge = Head(INT32_MAX);
    PutComment(huge, 1, 1, "u", "only");
    huge.SetPosition(0);

    const struct {
        const char* name;
        TMemStream s;
        bool ok;
        size_t kept;
    } cases[] = {
        {"negative count", Head(-1), true, 0},
        {"zero", Head(0), true, 0},
        {"picture size past the end", photoWith(1000, 10), false, 1},
        {"negative picture size", photoWith(-1, 10), false, 1},
        {"empty picture", photoWith(0, 0), true, 2},
        {"text cut", std::move(cutText), false, 1},
        {"count far over the entries", std::move(huge), false, 1},
        {"too short for the head", TMemStream(std::vector<uint8_t>{0, 0, 0}), false, 0},
    };
    // The cases are const, so the stream is copied and rewound before parsing from its start.
    for (const auto& c : cases) {
        TMemStream s = c.s;
        s.SetPosition(0);
        std::vector<TCommentEntry> out;
        EXPECT_EQ(ParseCommentList(s, out), c.ok) << c.name;
        EXPECT_EQ(out.size(), c.kept) << c.name;
    }
}

// A text payload is four zero bytes, a one-byte length, then the text zero-padded to a multiple of
// four. For example, "ab" gets 2 pad bytes, the 3-byte character gets 1, and "abcd" gets none.
TEST(CommentPayload, TextBytes) {
    const struct {
        std::string text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"", {0, 0, 0, 0, 0}},
        {"ab", {0, 0, 0, 0, 2, 'a', 'b', 0, 0}},
        {"abcd", {0, 0, 0, 0, 4, 'a', 'b', 'c', 'd'}},
        {"\xE3\x81\x82", {0, 0, 0, 0, 3, 0xE3, 0x81, 0x82, 0}},
    };
    for (const auto& c : cases) {
        TMemStream s;
        ASSERT_TRUE(BuildTextComment(c.text, s));
        EXPECT_EQ(s.Bytes(), c.bytes) << c.text;
    }
}

// The length field is a single byte, so 255 bytes fit. At 256 the builder refuses and leaves the
// stream empty.
TEST(CommentPayload, TextOver255BytesRefused) {
    TMemStream s;
    EXPECT_TRUE(BuildTextComment(std::string(255, 'x'), s));
    EXPECT_EQ(s.Bytes()[4], 255);
    TMemStream t;
    EXPECT_FALSE(BuildTextComment(std::string(256, 'x'), t));
    EXPECT_EQ(t.Size(), 0u);
}

// A photo payload is int32 1, then the byte count 5 as little-endian int32, then the picture bytes
// with no padding, 13 bytes in all.
TEST(CommentPayload, PhotoBytes) {
    TMemStream s;
    BuildPhotoComment({0xFF, 0xD8, 0xFF, 0xE0, 9}, s);
    EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{1, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xD8, 0xFF, 0xE0, 9}));
}

// Only trailing whitespace and control bytes are removed, and leading spaces stay. A trailing 0x01
// goes while the multibyte character before it is kept whole.
TEST(CommentPayload, Trim) {
    EXPECT_EQ(TrimCommentText("  hi there \r\n\t "), "  hi there");
    EXPECT_EQ(TrimCommentText(" \r\n \n"), "");
    EXPECT_EQ(TrimCommentText("\xE3\x81\x82\x01"), "\xE3\x81\x82");
}

// When the longer side exceeds the limit, it becomes the limit and the other side scales by
// truncating integer division. For example, 150x450 to 200 gives 150*200/450 = 66, and 1999x3 to
// 1280 gives 1. Squares are scaled by height, and images within the limit are unchanged.
TEST(PhotoScale, Table) {
    const struct {
        TPhotoSize in;
        int limit;
        TPhotoSize out;
    } cases[] = {
        {{4000, 3000}, kUploadSide, {1280, 960}},
        {{3000, 4000}, kUploadSide, {960, 1280}},
        {{1280, 1280}, kUploadSide, {1280, 1280}},
        {{1281, 1281}, kUploadSide, {1280, 1280}},  // square: by height
        {{640, 480}, kUploadSide, {640, 480}},
        {{1999, 3}, kUploadSide, {1280, 1}},  // truncating division
        {{400, 300}, kDisplaySide, {200, 150}},
        {{100, 50}, kDisplaySide, {100, 50}},
        {{150, 450}, kDisplaySide, {66, 200}},
        {{0, 0}, kDisplaySide, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FitLongerSide(c.in, c.limit), c.out) << c.in.w << "x" << c.in.h;
    }
    // The row height is the shown photo height plus 42: 150 gives 192 and 50 gives 92.
    EXPECT_EQ(PhotoRowHeight(FitLongerSide({400, 300}, kDisplaySide).h), 192);
    EXPECT_EQ(PhotoRowHeight(FitLongerSide({100, 50}, kDisplaySide).h), 92);
}

}  // namespace
}  // namespace krv
