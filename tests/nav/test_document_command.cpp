/*
 * Checks how separated text splits into items and how a document command text is parsed.
 * SplitItems honours double quotes around an item, and ParseDocumentCommand picks a kind from an
 * upper-case prefix, takes the target, and upper-cases the extension of the last name part. After
 * the first ';', each field is read as a source and target pair split by a tab. MakeFileCommand
 * builds text that parses back to the same target and renames.
 */
#include <gtest/gtest.h>

#include "DocumentCommand.h"
#include "ItemSplit.h"

namespace krv {
namespace {

using Items = std::vector<std::string>;

struct SplitCase {
    const char* text;
    char sep;
    Items items;
};

// Names each parameter by its text in test output.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, FollowsTheQuotingRule) {
    EXPECT_EQ(SplitItems(GetParam().text, GetParam().sep), GetParam().items);
}

// A trailing separator gives a last empty item, and blanks are kept. Quotes protect separators,
// and a doubled quote inside quotes is one literal quote. An unclosed quote runs to the end. Text
// after a closing quote becomes its own item, so "q"tail gives q and tail.
INSTANTIATE_TEST_SUITE_P(
    Texts, Split,
    ::testing::Values(SplitCase{"", ';', {}}, SplitCase{"a", ';', {"a"}},
                      SplitCase{"a;b;", ';', {"a", "b", ""}}, SplitCase{";", ';', {"", ""}},
                      SplitCase{" a ; b", ';', {" a ", " b"}},
                      SplitCase{"\"x;y\";z", ';', {"x;y", "z"}},
                      SplitCase{"\"say \"\"hi\"\"\";z", ';', {"say \"hi\"", "z"}},
                      SplitCase{"\"open;rest", ';', {"open;rest"}},
                      SplitCase{"\"q\"tail;z", ';', {"q", "tail", "z"}},
                      SplitCase{"\"q\";", ';', {"q", ""}}, SplitCase{"a\tb", '\t', {"a", "b"}},
                      SplitCase{"Top/Sub/Name", '/', {"Top", "Sub", "Name"}}));

// The first field is the target; each later field is a source, a tab, then its replacement.
TEST(DocumentCommand, FileWithRenamePairs) {
    const auto cmd = ParseDocumentCommand("pumps/P1.krve;[!A]\t[!B];[!C]\t[!D]");
    EXPECT_EQ(cmd.kind, ckFile);
    EXPECT_EQ(cmd.target, "pumps/P1.krve");
    EXPECT_EQ(cmd.extension, ".KRVE");
    EXPECT_EQ(cmd.renames, (TRenameMap{{"[!A]", "[!B]"}, {"[!C]", "[!D]"}}));
}

TEST(DocumentCommand, RenameRules) {
    // a pair without a tab maps to the empty text; a repeated source replaces; extra
    // fields are ignored
    const auto cmd = ParseDocumentCommand("S.KRVE;[!A];[!B]\t1;[!B]\t2\textra");
    EXPECT_EQ(cmd.renames, (TRenameMap{{"[!A]", ""}, {"[!B]", "2"}}));
}

struct KindCase {
    const char* command;
    TCommandKind kind;
    const char* target;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << '"' << c.command << '"';
}

class Kinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(Kinds, RecognisesUpperCasePrefixesOnly) {
    const auto cmd = ParseDocumentCommand(GetParam().command);
    EXPECT_EQ(cmd.kind, GetParam().kind);
    EXPECT_EQ(cmd.target, GetParam().target);
}

// :JPG:, :PDF: and :EXCEL: are stripped from the target. After ::URL and a blank, the target runs
// up to the first ';', and ::BACK has no target. Lower-case prefixes fall back to a file command
// whose target is the whole text.
INSTANTIATE_TEST_SUITE_P(
    Commands, Kinds,
    ::testing::Values(KindCase{"", ckEmpty, ""}, KindCase{":JPG:img/a.jpg", ckImage, "img/a.jpg"},
                      KindCase{":PDF:doc/m.pdf", ckPdf, "doc/m.pdf"},
                      KindCase{":EXCEL:x/b.xlsx", ckExcel, "x/b.xlsx"},
                      KindCase{"::URL http://h/p;ignored", ckUrl, "http://h/p"},
                      KindCase{"::BACK;anything", ckBack, ""},
                      KindCase{":jpg:img/a.jpg", ckFile, ":jpg:img/a.jpg"},
                      KindCase{"::url http://h", ckFile, "::url http://h"},
                      KindCase{"LIST.KRVALARM", ckFile, "LIST.KRVALARM"}));

// The dot in the folder "a.b" is ignored, because the extension comes only from the part after the
// last slash.
TEST(DocumentCommand, ExtensionIsUpperCaseAndOnlyOfTheName) {
    EXPECT_EQ(ParseDocumentCommand("a.b/NAME").extension, "");
    EXPECT_EQ(ParseDocumentCommand("Book.xlsx").extension, ".XLSX");
}

// The round trip keeps an empty replacement, which is written as a pair whose tab is followed by
// nothing.
TEST(DocumentCommand, JumpCommandRoundTrips) {
    const TRenameMap map{{"[!A]", "[!B]"}, {"[!C]", ""}};
    const auto cmd = ParseDocumentCommand(MakeFileCommand("S2.KRVE", map));
    EXPECT_EQ(cmd.target, "S2.KRVE");
    EXPECT_EQ(cmd.renames, map);
}

}  // namespace
}  // namespace krv
