// Colour conversions, renaming and the rules that keep or drop alternates.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ScreenColors.h"
#include "ScreenFixtures.h"

namespace krv {
namespace {

// A 32-bit colour as stored in the file, with the colours FillColor and ColorNoneToAlpha should
// give for it. The cases show the low byte moving to the third byte and the alpha forced to 0xFF,
// so 0x00123456 becomes 0xFF563412, and the top byte is dropped (0x80ABCDEF gives 0xFFEFCDAB).
// Only 0x1FFFFFFF gets a different result from each: opaque white as a fill, zero as a line.
struct ColorCase {
    int32_t stored;
    uint32_t fill;
    uint32_t line;
};

class ColorTest : public ::testing::TestWithParam<ColorCase> {};

// Both conversions take the same stored value, so each row checks that they agree on every colour
// except the one marked "no colour".
TEST_P(ColorTest, ConvertsFileColours) {
    EXPECT_EQ(FillColor(GetParam().stored), GetParam().fill);
    EXPECT_EQ(ColorNoneToAlpha(GetParam().stored), GetParam().line);
}

// The last row is one below the "no colour" value and must convert like any ordinary colour, so
// only that exact value is treated as special.
INSTANTIATE_TEST_SUITE_P(
    Colours, ColorTest,
    ::testing::Values(ColorCase{0x000000FF, 0xFFFF0000, 0xFFFF0000},  // red in the low byte
                      ColorCase{0x00FF0000, 0xFF0000FF, 0xFF0000FF},
                      ColorCase{0x00123456, 0xFF563412, 0xFF563412},
                      ColorCase{0x1FFFFFFF, 0xFFFFFFFF, 0x00000000},  // "no colour"
                      ColorCase{0x00FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                      ColorCase{0, 0xFF000000, 0xFF000000},
                      ColorCase{static_cast<int32_t>(0x80ABCDEF), 0xFFEFCDAB, 0xFFEFCDAB},
                      ColorCase{0x1FFFFFFE, 0xFFFEFFFF, 0xFFFEFFFF}));

// The texts that pass through the rename map, each read from its own record.
struct RenameField {
    std::string name;
    // Builds the object records that carry the given text in the place this field reads from.
    std::function<TScreenBytes(std::string_view)> records;
    // Reads the text back from the loaded object so it can be compared after renaming.
    std::function<std::string(const TJDrawObject1&)> field;
};

// The tag decides which field the text lands in; the payload is the text with no prefix of its
// own.
TScreenBytes TextRecord(uint8_t tag, std::string_view text) {
    return TScreenBytes().Record(tag, TScreenBytes().Text(text));
}

// An element list of one enabled element with the given condition and sub-records.
TScreenBytes OneElement(uint8_t list, std::string_view cond, const TScreenBytes& fields = {}) {
    // The enable value 1 and a non-empty condition make the reader keep the element as alternate
    // 1. Extra sub-records go after the condition, and the '!' byte closes the element.
    return TScreenBytes().Record(list, TScreenBytes()
                                           .Int32(1)
                                           .Record(31, TScreenBytes().Int32(1))
                                           .Record(32, TScreenBytes().Text(cond))
                                           .Append(fields)
                                           .Byte('!'));
}

// The tag is captured by value because the lambda is called long after this helper returns.
RenameField Text(std::string name, uint8_t tag,
                 std::function<std::string(const TJDrawObject1&)> f) {
    return {std::move(name), [tag](std::string_view t) { return TextRecord(tag, t); },
            std::move(f)};
}

// Every text the reader passes through the rename map: thirteen plain object records, the
// conditions of the four alternate lists, and the text inside a text alternate. Alternates are
// read at index 1 because index 0 holds the object's own attributes. AlternateText uses the
// condition "c", so its element is kept and only the text record is being tested.
std::vector<RenameField> RenamedFields() {
    return {
        Text("Text18", 18, [](const TJDrawObject1& o) { return o.fTextAttrb[0].fTextR; }),
        Text("FillValue54", 54, [](const TJDrawObject1& o) { return o.fFillAttrb.fExpValueR; }),
        Text("FillMax55", 55, [](const TJDrawObject1& o) { return o.fFillAttrb.fExpMaxR; }),
        Text("FillMin56", 56, [](const TJDrawObject1& o) { return o.fFillAttrb.fExpMinR; }),
        Text("JumpEnable58", 58, [](const TJDrawObject1& o) { return o.fEventAttrb.fJumpEnableR; }),
        Text("JumpFile59", 59, [](const TJDrawObject1& o) { return o.fEventAttrb.fJumpFileR; }),
        Text("WriteExp65", 65, [](const TJDrawObject1& o) { return o.fEventAttrb.fWriteExpR; }),
        Text("Max66", 66, [](const TJDrawObject1& o) { return o.fEventAttrb.fMaxR; }),
        Text("Min67", 67, [](const TJDrawObject1& o) { return o.fEventAttrb.fMinR; }),
        Text("DlgTitle71", 71, [](const TJDrawObject1& o) { return o.fEventAttrb.fDlgTitleR; }),
        Text("DlgMsg72", 72, [](const TJDrawObject1& o) { return o.fEventAttrb.fDlgMsgR; }),
        Text("Assign74", 74, [](const TJDrawObject1& o) { return o.fEventAttrb.fWriteAssignR; }),
        Text("Title77", 77, [](const TJDrawObject1& o) { return o.fEventAttrb.fTitleR; }),
        {"LineCondition", [](std::string_view t) { return OneElement(26, t); },
         [](const TJDrawObject1& o) { return o.fLineAttrb.at(1).fExpR; }},
        {"BrushCondition", [](std::string_view t) { return OneElement(29, t); },
         [](const TJDrawObject1& o) { return o.fBrushAttrb.at(1).fExpR; }},
        {"TextCondition", [](std::string_view t) { return OneElement(27, t); },
         [](const TJDrawObject1& o) { return o.fTextAttrb.at(1).fExpR; }},
        {"DisplayCondition", [](std::string_view t) { return OneElement(44, t); },
         [](const TJDrawObject1& o) { return o.fDispAttrb.at(1).fExpR; }},
        {"AlternateText", [](std::string_view t) { return OneElement(27, "c", TextRecord(18, t)); },
         [](const TJDrawObject1& o) { return o.fTextAttrb.at(1).fTextR; }},
    };
}

// The text written to the file, and what the field should hold after loading with the test's
// rename map.
struct RenameCase {
    std::string text;
    std::string expected;
};

// Every field is paired with every rename case, so each of the five rules is checked in each place
// a text is read.
class RenameTest : public ::testing::TestWithParam<std::tuple<RenameField, RenameCase>> {};

// A text is replaced only when it equals a key exactly. "[!A]+1" contains a key but is not one,
// "[!a]" differs in case, and " [!A]" has a leading space, so all three are left as they are. The
// 300-character replacement shows that a value is not cut to any length limit.
TEST_P(RenameTest, ReplacesOnlyAWholeTextThatIsAKey) {
    const auto& [field, c] = GetParam();
    const TRenameMap ren{{"[!A]", "[!B]"}, {"[!LONG]", std::string(300, 'L')}};
    const TLoad load = Load(OneObjectFile(5, field.records(c.text)), ren);
    EXPECT_EQ(field.field(OnlyObject(load)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RenameTest,
    ::testing::Combine(::testing::ValuesIn(RenamedFields()),
                       ::testing::Values(RenameCase{"[!A]", "[!B]"}, RenameCase{"[!A]+1", "[!A]+1"},
                                         RenameCase{"[!a]", "[!a]"}, RenameCase{" [!A]", " [!A]"},
                                         RenameCase{"[!LONG]", std::string(300, 'L')})),
    [](const auto& info) {
        // Combine varies the second generator fastest, so index % 5 is the position of the rename
        // case. Together with the field name, this gives every test a distinct, readable name.
        return std::get<0>(info.param).name + "_" + std::to_string(info.index % 5);
    });

// The object's name, its font (record 46) and its member list (record 8) all equal a key, yet none
// of them may be replaced.
TEST(Rename, NamesFontsAndMembersAreNeverRenamed) {
    const TRenameMap ren{{"[!A]", "[!B]"}};
    TScreenBytes body;
    // The name comes first, then the font and member records. The final 0 ends the object's
    // records.
    body.NamedText("[!A]")
        .Append(TextRecord(46, "[!A]"))
        .Record(8, TScreenBytes().Int32(1).NamedText("[!A]"))
        .Byte(0);
    // The object sits in record 7, with kind byte 2 and a length before the body; the last 0 ends
    // the file.
    const auto file = TScreenBytes()
                          .FileStart()
                          .Record(7, TScreenBytes().Byte(2).Len(body.Size()).Append(body).Byte(0))
                          .Byte(0)
                          .Data();
    const TJDrawObject1& o = OnlyObject(Load(file, ren));
    EXPECT_EQ(o.fName, "[!A]");
    EXPECT_EQ(o.fTextFont, "[!A]");
    EXPECT_EQ(o.fgrMem, std::vector<std::string>{"[!A]"});
}

// One element of a list: its enabled sub-record (absent when nullopt) and its condition.
struct EnableCase {
    std::string name;
    uint8_t list;
    // An empty condition means no record 32 is written for that element, just as nullopt leaves
    // out record 31.
    std::vector<std::pair<std::optional<int32_t>, std::string>> elements;
    std::vector<std::string> kept;  // conditions of the alternates that stay
};

// Makes gtest print the case name instead of dumping the whole struct.
void PrintTo(const EnableCase& c, std::ostream* os) {
    *os << c.name;
}

class EnableTest : public ::testing::TestWithParam<EnableCase> {};

// Collects the conditions of the alternates the reader kept, starting at index 1 so the object's
// own attributes are left out. A list number other than 26, 27, 29 or 44 yields an empty result.
std::vector<std::string> Conditions(const TJDrawObject1& o, uint8_t list) {
    std::vector<std::string> out;
    auto add = [&](const auto& v) {
        for (size_t i = 1; i < v.size(); ++i) out.push_back(v[i].fExpR);
    };
    if (list == 26) add(o.fLineAttrb);
    if (list == 27) add(o.fTextAttrb);
    if (list == 29) add(o.fBrushAttrb);
    if (list == 44) add(o.fDispAttrb);
    return out;
}

TEST_P(EnableTest, KeepsEnabledAlternatesWithACondition) {
    const auto& c = GetParam();
    TScreenBytes payload;
    // The element count comes first. Each element then writes only the sub-records it has and is
    // closed by '!'.
    payload.Int32(static_cast<int32_t>(c.elements.size()));
    for (const auto& [enabled, cond] : c.elements) {
        if (enabled) payload.Record(31, TScreenBytes().Int32(*enabled));
        if (!cond.empty()) payload.Record(32, TScreenBytes().Text(cond));
        payload.Byte('!');
    }
    const TJDrawObject1& o =
        OnlyObject(Load(OneObjectFile(5, TScreenBytes().Record(c.list, payload))));
    EXPECT_EQ(Conditions(o, c.list), c.kept);
}

// For the line, text and display lists, any non-zero enable keeps an element that has a condition
// (1, 2, -1 and 5 are all kept). For the brush list, only 1 keeps it, so BrushTwo and
// BrushNegative are dropped. A missing enable, a zero enable or an empty condition drops the
// element. TextMissingAfterEnabled shows that one element's enable does not carry over to the
// next.
INSTANTIATE_TEST_SUITE_P(
    Rules, EnableTest,
    ::testing::Values(
        EnableCase{"LineOne", 26, {{1, "a"}}, {"a"}}, EnableCase{"LineTwo", 26, {{2, "a"}}, {"a"}},
        EnableCase{"LineNegative", 26, {{-1, "a"}}, {"a"}},
        EnableCase{"LineZero", 26, {{0, "a"}}, {}},
        EnableCase{"LineMissing", 26, {{std::nullopt, "a"}}, {}},
        EnableCase{"LineNoCondition", 26, {{1, ""}}, {}},
        EnableCase{"BrushOne", 29, {{1, "a"}}, {"a"}}, EnableCase{"BrushTwo", 29, {{2, "a"}}, {}},
        EnableCase{"BrushNegative", 29, {{-1, "a"}}, {}},
        EnableCase{"TextTwo", 27, {{2, "a"}}, {"a"}},
        EnableCase{"TextMissingAfterEnabled", 27, {{1, "a"}, {std::nullopt, "b"}}, {"a"}},
        EnableCase{"DisplayMixed", 44, {{0, "a"}, {5, "b"}, {1, ""}, {1, "c"}}, {"b", "c"}},
        EnableCase{"CountZero", 26, {}, {}}),
    [](const auto& info) { return info.param.name; });

// A count of -3 reads no elements, so the line list keeps only the object's own entry. The
// following record 22 still sets the text size to 8, which shows the stream stays aligned after
// the negative count.
TEST(EnableRules, NegativeCountContributesNothing) {
    const auto file = OneObjectFile(
        5, TScreenBytes().Record(26, TScreenBytes().Int32(-3)).Record(22, TScreenBytes().Int32(8)));
    const TJDrawObject1& o = OnlyObject(Load(file));
    EXPECT_EQ(o.fLineAttrb.size(), 1u);
    EXPECT_EQ(o.fTextSize, 8);
}

}  // namespace
}  // namespace krv
