// Live-value frames applied to the tag cells, without a server.
#include <gtest/gtest.h>

#include <cmath>

#include "FrameBytes.h"
#include "KRVComm.h"

namespace krv {
namespace {

// A live frame (no magic): length, count, codes, pad, then index + value bytes.
class TLiveFrame {
public:
    // The text code is the text's own length, so a text entry takes its index and then exactly
    // that many bytes; "12.5" goes out as code 4.
    TLiveFrame& Text(int32_t idx, std::string_view s) {
        codes.push_back(static_cast<uint8_t>(s.size()));
        values.i32(idx).txt(s);
        return *this;
    }
    TLiveFrame& Dbl(int32_t idx, double v) {
        codes.push_back(253);
        values.i32(idx).f64(v);
        return *this;
    }
    TLiveFrame& Int(int32_t idx, int32_t v) {
        codes.push_back(254);
        values.i32(idx).i32(v);
        return *this;
    }
    // An entry with only an index and no value bytes, for codes that carry none (250, 255) or
    // codes the parser must stop at.
    TLiveFrame& Bare(int32_t idx, uint8_t code) {
        codes.push_back(code);
        values.i32(idx);
        return *this;
    }
    // The codes are padded with zeros to a multiple of four bytes before the values start: three
    // codes get one zero byte, four codes get none.
    std::vector<uint8_t> Bytes() const {
        TBytes f;
        f.i32(0).i32(static_cast<int32_t>(codes.size()));
        for (uint8_t c : codes) f.u8(c);
        f.zeros((4 - codes.size() % 4) % 4);
        f.b.insert(f.b.end(), values.b.begin(), values.b.end());
        return f.frame();
    }
    std::vector<uint8_t> codes;
    TBytes values;
};

// Copies the bytes, so the stream owns its data.
TMemStream Stream(const std::vector<uint8_t>& b) {
    return TMemStream(std::vector<uint8_t>(b.begin(), b.end()));
}

class LiveParse : public ::testing::Test {
protected:
    void SetUp() override {
        // The three tags are registered in this order, so their cells are indices 0, 1 and 2; any
        // other index, such as 99, names no cell.
        for (const char* k : {"[!A]", "[!B]", "[!C]"}) comm.DoRegTag(k);
    }
    // Dereferences the cell pointer without a check, so idx must be a registered index.
    TSVVal1 Cell(int idx) { return *comm.TagCell(idx); }
    // Applies a frame, then copies a cell.
    TSVVal1 Apply(const TLiveFrame& f, int idx = 0) {
        auto s = Stream(f.Bytes());
        comm.DoParse(s);
        return Cell(idx);
    }
    TKRVComm comm;
};

struct CodeCase {
    const char* name;
    TLiveFrame first;  // applied before, then the cell's dirty flag is looked at after second
    TLiveFrame second;
    TSVType ty;
    double dbl;
    std::string str;
};

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << c.name;
}

class LiveCodes : public LiveParse, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(LiveCodes, SetTypeValueAndText) {
    const auto& c = GetParam();
    // A case with no codes in first applies only the second frame, to a fresh cell.
    if (!c.first.codes.empty()) Apply(c.first);
    const TSVVal1 v = Apply(c.second);
    EXPECT_EQ(v.fTy, c.ty);
    // Exact equality holds because each text is parsed or each number is formatted from the same
    // value the case gives.
    EXPECT_EQ(v.fdbl, c.dbl);
    EXPECT_EQ(v.fstr, c.str);
    EXPECT_TRUE(v.fbDirty);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, LiveCodes,
    ::testing::Values(
        CodeCase{"Text", {}, TLiveFrame().Text(0, "12.5"), tySTRING, 12.5, "12.5"},
        CodeCase{"TextNotANumber", {}, TLiveFrame().Text(0, "AUTO"), tySTRING, 0, "AUTO"},
        CodeCase{"EmptyText", {}, TLiveFrame().Text(0, ""), tySTRING, 0, ""},
        CodeCase{"Double", {}, TLiveFrame().Dbl(0, 3.14159), tyDouble, 3.14159, "3.14"},
        CodeCase{"Integer", {}, TLiveFrame().Int(0, -42), tyInt, -42, "-42"},
        CodeCase{"Null", {}, TLiveFrame().Bare(0, 255), tyNULL, kNoValue, ""},
        CodeCase{"NoValueAfterInteger", TLiveFrame().Int(0, 5), TLiveFrame().Bare(0, 250), tyNone,
                 kNoValue, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveParse, DirtyFlagIsSetByChangesAndNeverCleared) {
    // Sending the same 7 again keeps the flag set, so the flag shows that the cell was written at
    // least once, not that the last frame changed it.
    TSVVal1 v = Apply(TLiveFrame().Int(0, 7));
    EXPECT_TRUE(v.fbDirty);
    v = Apply(TLiveFrame().Int(0, 7));
    EXPECT_TRUE(v.fbDirty);
    // A cell that is already tyNone is not touched by code 250.
    v = Apply(TLiveFrame().Bare(1, 250), 1);
    EXPECT_EQ(v.fTy, tyNone);
    EXPECT_FALSE(v.fbDirty);
    EXPECT_EQ(v.fdbl, 0.0);  // still the new cell's number
}

TEST_F(LiveParse, AnotherTypeRewritesTheText) {
    Apply(TLiveFrame().Dbl(0, 2.5));
    // An equal number of another type is a change, so the text is written anew.
    TSVVal1 v = Apply(TLiveFrame().Int(0, 2));
    EXPECT_EQ(v.fstr, "2");
    v = Apply(TLiveFrame().Dbl(0, 2));
    EXPECT_EQ(v.fstr, "2.00");
}

TEST_F(LiveParse, CountZeroChangesNothing) {
    // Built by hand, without frame(), so DoParse sees these bytes exactly as written.
    auto s = Stream(TBytes().i32(8).i32(0).b);
    EXPECT_FALSE(comm.DoParse(s));
    EXPECT_EQ(Cell(0).fTy, tyNone);
}

TEST_F(LiveParse, TextCodeZeroTakesNoBytes) {
    // Index 1 gets 9 only if the empty text used up just its index, which keeps every later entry
    // in line.
    Apply(TLiveFrame().Text(0, "").Int(1, 9));
    EXPECT_EQ(Cell(1).fdbl, 9);
}

struct StopCase {
    const char* name;
    TLiveFrame frame;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class LiveStops : public LiveParse, public ::testing::WithParamInterface<StopCase> {};

// Values before the fault stay applied; nothing after it is.
TEST_P(LiveStops, RestOfFrameSkipped) {
    // Each case applies 1 to cell 0, then sends the faulting entry, then 3 for cell 2, which must
    // not arrive.
    auto s = Stream(GetParam().frame.Bytes());
    comm.DoParse(s);
    EXPECT_EQ(Cell(0).fdbl, 1);
    EXPECT_EQ(Cell(2).fTy, tyNone);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LiveStops,
    ::testing::Values(StopCase{"UnregisteredIndex", TLiveFrame().Int(0, 1).Int(99, 5).Int(2, 3)},
                      StopCase{"NegativeIndex", TLiveFrame().Int(0, 1).Int(-1, 5).Int(2, 3)},
                      StopCase{"ByteCode", TLiveFrame().Int(0, 1).Bare(1, 251).Int(2, 3)},
                      StopCase{"Int64Code", TLiveFrame().Int(0, 1).Bare(1, 252).Int(2, 3)},
                      StopCase{"UnusedCode", TLiveFrame().Int(0, 1).Bare(1, 230).Int(2, 3)},
                      StopCase{"TextPastTheFrame", TLiveFrame().Int(0, 1).Bare(1, 200)}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the stop cases, the length of a bad text is known, so the parser can step past it and
// still apply 3 to cell 2.
TEST_F(LiveParse, InvalidUtf8SkipsOnlyThatValue) {
    Apply(TLiveFrame().Int(0, 1).Text(1, "\xFF\xFE").Int(2, 3));
    EXPECT_EQ(Cell(1).fTy, tyNone);
    EXPECT_EQ(Cell(2).fdbl, 3);
}

TEST_F(LiveParse, CountBeyondTheFrameAppliesNothing) {
    // A count this large would claim far more code bytes than the frame holds.
    auto s = Stream(TBytes().i32(12).i32(0x7FFFFFFF).i32(0).b);
    comm.DoParse(s);
    EXPECT_EQ(Cell(0).fTy, tyNone);
}

TEST_F(LiveParse, NaNDoubleIsAlwaysAChange) {
    // The flag can't show the change because it is never cleared, so the test checks only that the
    // second NaN is stored as a double that is still NaN.
    Apply(TLiveFrame().Dbl(0, std::nan("")));
    const TSVVal1 v = Apply(TLiveFrame().Dbl(0, std::nan("")));
    EXPECT_EQ(v.fTy, tyDouble);
    EXPECT_TRUE(std::isnan(v.fdbl));
}

}  // namespace
}  // namespace krv
