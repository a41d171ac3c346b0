// Panel files into entries and rows: sections, row types, text syntax, targets and the order
// in which expressions are registered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FieldText.h"
#include "GridEntries.h"
#include "GridItem.h"
#include "GridLines.h"

namespace krv {
namespace {

// "H<icon> <caption>" for a header; "R<type> <text1>|<text2>|<text3>" for a row.
std::string Describe(const TGridEntry& e) {
    if (e.IsHeader()) return "H" + std::to_string(e.icon) + " " + e.caption;
    const TItemDef& r = *e.row;
    return "R" + std::to_string(r.fiTy) + " " + r.Str(1) + "|" + r.Str(2) + "|" + r.Str(3);
}

// Splits the lines, then parses them with a registration callback that hands out consecutive
// indices 0, 1, 2 in call order and never merges repeated texts, optionally recording each
// registered text.
std::vector<TGridEntry> Parse(const std::string& file, std::vector<std::string>* regs = nullptr) {
    int32_t n = 0;
    return ParseGridEntries(SplitGridLines(file), [&](const std::string& e) {
        if (regs) regs->push_back(e);
        // Post-increment gives the first registration index 0, which is why the expected fiExp
        // arrays below start at 0 and the second row's indices continue at 6.
        return n++;
    });
}

struct ParseCase {
    std::string name;
    std::string file;
    std::vector<std::string> entries;
};

class PanelFiles : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PanelFiles, GiveTheseEntries) {
    std::vector<std::string> got;
    for (const TGridEntry& e : Parse(GetParam().file)) got.push_back(Describe(e));
    EXPECT_EQ(got, GetParam().entries);
}

// A header appears only when a line names a section different from the current one; an empty
// section field keeps the current one, which starts as HOME with icon 0. Row types 0 and 13 yield
// nothing, as do lines with fewer than two fields. A leading BOM and CRs are stripped. Quotes may
// enclose TABs, a doubled quote gives one quote, and text after a closing quote is appended.
// Attributes stop at a second "$"; without one the field stays literal.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelFiles,
    ::testing::Values(
        ParseCase{"FirstLineOpensItsSection", "0\tPumps\t1\tPump A", {"H0 Pumps", "R1 Pump A||"}},
        ParseCase{"RowWithoutSectionKeepsHome", "\t\t1\tA", {"H0 HOME", "R1 A||"}},
        ParseCase{"SameSectionTwiceOneHeader",
                  "1\tS\t1\tA\n1\tS\t1\tB\n2\tT\t2\tC\n3\tS\t4\tD\n\t\t3\tE",
                  {"H1 S", "R1 A||", "R1 B||", "H2 T", "R2 C||", "H3 S", "R4 D||", "R3 E||"}},
        ParseCase{"SectionLinesOnly", "5\tX\n6\tY\tabc\n7\tZ\t5", {"H5 X", "H6 Y", "H7 Z"}},
        ParseCase{"HomeNamedAgainIsNoNewSection", "\tHOME\t1\tA", {"H0 HOME", "R1 A||"}},
        ParseCase{"SectionsCompareCaseSensitive", "\thome\t1\tA", {"H-1 home", "R1 A||"}},
        ParseCase{"ShortAndEmptyLinesSkipped", "single\n\n\t\t10\tA\n\t", {"H0 HOME", "R10 A||"}},
        ParseCase{"AllRowTypes",
                  "\t\t1\n\t\t2\n\t\t3\n\t\t4\n\t\t10\n\t\t11\n\t\t12\n\t\t13\n\t\t0",
                  {"H0 HOME", "R1 ||", "R2 ||", "R3 ||", "R4 ||", "R10 ||", "R11 ||", "R12 ||"}},
        ParseCase{"BomAndCrLf",
                  "\xEF\xBB\xBF"
                  "0\tP\t1\tA\tB\r\n0\tP\t1\tC\r\n",
                  {"H0 P", "R1 A|B|", "R1 C||"}},
        ParseCase{"QuotedFields",
                  "\t\t1\t\"a\tb\"\t\"say \"\"hi\"\"\"\t\"x\"y",
                  {"H0 HOME", "R1 a\tb|say \"hi\"|xy"}},
        ParseCase{"UnclosedQuoteTakesTheRest", "\t\t1\t\"a\tb", {"H0 HOME", "R1 a\tb||"}},
        ParseCase{"Attributes", "\t\t1\t$rb$Tank\t$S$\t$C", {"H0 HOME", "R1 Tank||$C"}},
        ParseCase{"FieldsBeyondTwelveIgnored",
                  "\t\t1\tA\t\t\t\t\t\t\t\t\t\t\tmore\tmore",
                  {"H0 HOME", "R1 A||"}}),
    [](const auto& info) { return info.param.name; });

// A header keeps only its icon and section fields; a row keeps its whole line without the newline.
TEST(PanelFile, RowKeepsItsLineAndHeaderItsFields) {
    const auto e = Parse("3\tSec\t2\tA\n");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].text, "3\tSec");
    EXPECT_EQ(e[1].text, "3\tSec\t2\tA");
}

struct TextCase {
    std::string field;
    std::string attrs, text;
    bool live;
};

class FieldTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(FieldTexts, SplitIntoAttributesAndText) {
    const TFieldText t = ParseFieldText(GetParam().field);
    EXPECT_EQ(t.attrs, GetParam().attrs);
    EXPECT_EQ(t.text, GetParam().text);
    EXPECT_EQ(t.live, GetParam().live);
}

// Attributes are uppercased ("rcx" to "RCX"). Only a leading "=" after the attributes makes the
// text live, and that "=" is dropped; "a=b" stays literal.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldTexts,
    ::testing::Values(TextCase{"$RB$=[!A]", "RB", "[!A]", true},
                      TextCase{"$RB=[!A]", "", "$RB=[!A]", false},
                      TextCase{"$rcx$Pump", "RCX", "Pump", false}, TextCase{"$$=1", "", "1", true},
                      TextCase{"=x", "", "x", true}, TextCase{"a=b", "", "a=b", false},
                      TextCase{"", "", "", false}, TextCase{"$", "", "$", false}));

TEST(FieldTexts, LiveTextIsRegisteredAndRightAlignedBig) {
    const auto e = Parse("\t\t1\t$RB$=[!A]\t$RB=[!A]");
    const TItemDef& r = *e.at(1).row;
    EXPECT_EQ(r.fTAttr[0], "RB");
    EXPECT_GE(r.Exp(1), 0);
    EXPECT_EQ(r.Str(1), "[!A]");
    // Attributes "RB" in field 1 give right alignment at size 26; empty attributes give left
    // alignment at size 14.
    const TTextStyle big = FieldTextStyle(1, r.fTAttr[0]);
    EXPECT_EQ(big.align, TTextAlign::Right);
    EXPECT_EQ(big.size, 26);
    // Without the second "$": literal, left, default size, not live.
    EXPECT_EQ(r.fTAttr[1], "");
    // -1 means no expression was registered for that field.
    EXPECT_EQ(r.Exp(2), -1);
    EXPECT_EQ(r.Str(2), "$RB=[!A]");
    const TTextStyle lit = FieldTextStyle(1, r.fTAttr[1]);
    EXPECT_EQ(lit.align, TTextAlign::Left);
    EXPECT_EQ(lit.size, 14);
}

// Field 7 (write target) is never registered and keeps its "="; value, spare, maximum and minimum
// are registered even without "=" and even when empty. Slot i of fiExp belongs to Str(i + 1).
TEST(PanelFile, ExpressionsRegisterRowByRowInFieldOrder) {
    std::vector<std::string> regs;
    const auto e = Parse(
        "\t\t3\t=t1\tplain\t=t3\t=v\t=[!W]\ts\t=mx\tmn\n"
        "\t\t1\tA",
        &regs);
    // The type-1 row registers its empty value, spare, maximum and minimum too.
    EXPECT_EQ(regs, (std::vector<std::string>{"t1", "t3", "v", "s", "mx", "mn", "", "", "", ""}));
    const TItemDef& r = *e.at(1).row;
    EXPECT_EQ(r.fiExp, (std::array<int32_t, 8>{0, -1, 1, 2, -1, 3, 4, 5}));
    EXPECT_EQ(r.Str(4), "v");
    EXPECT_EQ(r.Str(5), "=[!W]");  // as written
    EXPECT_EQ(r.WriteTarget(), "[!W]");
    EXPECT_EQ(r.Str(7), "mx");
    // Text fields of the type-1 row are empty and unregistered; its four always-registered fields
    // take 6 to 9 because Parse's counter never merges repeated texts.
    EXPECT_EQ(e.at(2).row->fiExp, (std::array<int32_t, 8>{-1, -1, -1, 6, -1, 7, 8, 9}));
}

struct TargetCase {
    std::string name;
    std::string tail;  // fields 11 and on
    std::string target;
    std::string auth;
};

class WriteTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(WriteTargets, FollowAuthorityAndFieldTwelve) {
    // Fields 0 to 10 are fixed here: value [!V] in field 6 and target [!F7] in field 7, so the
    // tail starts at field 11, the authority.
    const auto e = Parse("\t\t2\tSw\t\t\t[!V]\t[!F7]\t\t\t\t" + GetParam().tail);
    const TItemDef& r = *e.at(1).row;
    EXPECT_EQ(r.WriteTarget(), GetParam().target);
    EXPECT_EQ(r.fauth, GetParam().auth);
}

// A nonzero authority switches to field 12 whenever that field exists, even empty (target "");
// authority "0", empty, or a missing field 12 keeps field 7. A leading "=" in field 12 is dropped.
INSTANTIATE_TEST_SUITE_P(Table, WriteTargets,
                         ::testing::Values(TargetCase{"NoAuthority", "", "[!F7]", ""},
                                           TargetCase{"ZeroWithTwelve", "0\t[!F12]", "[!F7]", "0"},
                                           TargetCase{"EmptyWithTwelve", "\t[!F12]", "[!F7]", ""},
                                           TargetCase{"FiveWithTwelve", "5\t[!F12]", "[!F12]", "5"},
                                           TargetCase{"FiveWithoutTwelve", "5", "[!F7]", "5"},
                                           TargetCase{"FiveWithEmptyTwelve", "5\t", "", "5"},
                                           TargetCase{"TwelveWithEquals", "5\t=[!F12]", "[!F12]",
                                                      "5"}),
                         [](const auto& info) { return info.param.name; });

TEST(GridItems, KindsCaptionsAndAttributeSlots) {
    const auto e = Parse("4\tSec\t2\t$R$A\t$SB$B\t$RBX$C\n\t\t3\n\t\t4\n\t\t12");
    // The second argument becomes the item's tag, as sw.tag shows.
    const TGridItem h = MakeGridItem(e[0], 0);
    EXPECT_EQ(h.kind, TGridKind::Header);
    EXPECT_EQ(h.caption, "Sec");
    EXPECT_EQ(h.icon, 4);
    const TGridItem sw = MakeGridItem(e[1], 1);
    EXPECT_EQ(sw.kind, TGridKind::Item2);
    EXPECT_EQ(sw.tag, 1);
    EXPECT_EQ(sw.caption + sw.detail + sw.detail1, "ABC");
    // Each field's attributes are left-padded to two characters and never cut: " R" + "SB" +
    // "RBX".
    EXPECT_EQ(sw.detail6, " RSBRBX");
    // The whole attribute texts stay, so the third field keeps its R and B.
    EXPECT_EQ(sw.attrs[2], "RBX");
    EXPECT_EQ(MakeGridItem(e[2], 2).kind, TGridKind::Item3);
    EXPECT_EQ(MakeGridItem(e[3], 3).kind, TGridKind::Item4);
    EXPECT_EQ(MakeGridItem(e[4], 4).kind, TGridKind::Default);
    // Worked example of the padding: "" gives two spaces, "L" gives " L".
    EXPECT_EQ(FormatAttrSlots("", "L", ""), "   L  ");
}

}  // namespace
}  // namespace krv
