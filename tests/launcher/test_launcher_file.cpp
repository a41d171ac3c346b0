// The launcher file: lines, row splitting, the written form and its reading back, and the
// comparison with the baseline.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LauncherFile.h"

namespace krv {
namespace {

using Lines = std::vector<std::string>;

// The sample covers a negative Y, a password containing a space, an unticked row and a comment in
// the last row.
TLauncherTable SampleTable() {
    TLauncherTable t;
    t.server = "192.168.0.5";
    t.project = "DEMO";
    t.user = "operator";
    t.password = "pa ss";
    t.rows[0] = {"1", "srv", "PRJ", "MAIN.krv", "10", "-20", "800", "600", "op", "pw", "note"};
    t.rows[2] = {"0", "", "P3", "", "", "", "", "", "", "", ""};
    t.rows[15] = {"", "", "", "", "", "", "", "", "", "", "last row"};
    return t;
}

// Builds the format tag, four header values and kLauncherRows copies of the same row line: 21
// lines in all.
Lines TwentyOneLines(const std::string& rowLine) {
    Lines lines{"KRVMV1.0", "s", "p", "u", "w"};
    for (int r = 0; r < kLauncherRows; ++r) lines.push_back(rowLine);
    return lines;
}

struct LineCase {
    const char* name;
    std::string text;
    Lines lines;
};

// CRLF, LF and a lone CR each end one line. A byte-order mark is removed only once and only at the
// start. Empty lines inside the text are kept, a final line end adds no empty line, and empty text
// gives no lines.
TEST(LauncherFileLines, LineEndsAndByteOrderMark) {
    const LineCase cases[] = {
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"lf", "a\nb\n", {"a", "b"}},
        {"cr", "a\rb\r", {"a", "b"}},
        {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"bom", "\xEF\xBB\xBFKRVMV1.0\r\nx\r\n", {"KRVMV1.0", "x"}},
        {"empty lines kept", "a\r\n\r\n\r\nb", {"a", "", "", "b"}},
        {"bom only once", "\xEF\xBB\xBF\xEF\xBB\xBF", {"\xEF\xBB\xBF"}},
        {"empty", "", {}},
    };
    for (const LineCase& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.name;
}

TEST(LauncherFileLines, WrittenWithBomAndCrLfAfterEveryLine) {
    // JoinFileLines adds the byte-order mark before the first line and a CRLF after every line,
    // including the last.
    EXPECT_EQ(JoinFileLines({"KRVMV1.0", "", "x"}), "\xEF\xBB\xBFKRVMV1.0\r\n\r\nx\r\n");
}

struct RowCase {
    const char* name;
    std::string line;
    Lines fields;
};

// SplitRowLine splits at tabs and then appends six empty fields. For example, five cells give 11
// fields and an empty line gives 7. A field that starts with a quote runs to its closing quote, ""
// inside it stands for one quote, and text after the closing quote starts a new field.
TEST(LauncherRowLine, SplitsAtTabsAfterSixAreAppended) {
    const RowCase cases[] = {
        {"plain four tabs", "1\ta\tb\tc\td", {"1", "a", "b", "c", "d", "", "", "", "", "", ""}},
        {"empty", "", {"", "", "", "", "", "", ""}},
        {"quoted with tab", "\"a\tb\"\tc", {"a\tb", "c", "", "", "", "", "", ""}},
        {"doubled quote", "\"say \"\"hi\"\"\"\tx", {"say \"hi\"", "x", "", "", "", "", "", ""}},
        {"text after closing quote", "\"ab\"cd\tx", {"ab", "cd", "x", "", "", "", "", "", ""}},
        {"unclosed quote runs to the end", "1\t\"abc", {"1", "abc", "", "", "", "", "", ""}},
        {"quote inside a field is text", "a\"b\tc", {"a\"b", "c", "", "", "", "", "", ""}},
    };
    for (const RowCase& c : cases) EXPECT_EQ(SplitRowLine(c.line), c.fields) << c.name;
}

TEST(LauncherFile, WrittenTableReadsBackUnchanged) {
    const TLauncherTable t = SampleTable();
    const Lines lines = TableToLines(t);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "KRVMV1.0");
    EXPECT_EQ(lines[1], "192.168.0.5");
    EXPECT_EQ(lines[5], "1\tsrv\tPRJ\tMAIN.krv\t10\t-20\t800\t600\top\tpw\tnote");
    // A row with no values is written as ten tabs.
    EXPECT_EQ(lines[6], "\t\t\t\t\t\t\t\t\t\t");

    TLauncherTable back;
    std::string error;
    ASSERT_TRUE(LinesToTable(SplitLines(JoinFileLines(lines)), back, error)) << error;
    EXPECT_EQ(back, t);
    EXPECT_FALSE(LinesDiffer(lines, TableToLines(back)));
}

TEST(LauncherFile, AwkwardCellsAreQuotedAndReadBack) {
    TLauncherTable t;
    t.rows[0][lcFile] = "a\tb";
    t.rows[0][lcComment] = "\"quoted\" start";
    t.rows[0][lcUser] = "x\"y";  // a quote not at the start needs no quoting
    t.rows[1][lcComment] = "two\r\nlines";
    t.server = "srv\nnext";
    const Lines lines = TableToLines(t);
    ASSERT_EQ(lines.size(), 21u);
    // CR and LF are each written as one space, so "two\r\nlines" becomes "two  lines" and that is
    // what reads back.
    EXPECT_EQ(lines[1], "srv next");
    EXPECT_EQ(lines[6], "\t\t\t\t\t\t\t\t\t\ttwo  lines");

    TLauncherTable back;
    std::string error;
    ASSERT_TRUE(LinesToTable(lines, back, error)) << error;
    EXPECT_EQ(back.rows[0], t.rows[0]);
    EXPECT_EQ(back.rows[1][lcComment], "two  lines");
}

// A load needs at least 21 lines and at least four tabs in each row line. The format tag is not
// checked, and lines after the rows are ignored. A failed load leaves the table untouched and
// fills `error`.
TEST(LauncherFile, LoadRules) {
    struct Case {
        const char* name;
        Lines lines;
        bool ok;
    };
    Lines extra = TwentyOneLines("1\ta\tb\tc\td");
    extra.push_back("ignored");
    extra.push_back("\t");
    Lines shortRow = TwentyOneLines("1\ta\tb\tc\td");
    shortRow[20] = "1\ta\tb\tc";
    Lines missing = TwentyOneLines("1\ta\tb\tc\td");
    missing.pop_back();
    Lines otherTag = TwentyOneLines("\t\t\t\t\t\t\t\t\t\t");
    otherTag[0] = "anything";
    const Case cases[] = {
        {"five cells", TwentyOneLines("1\ta\tb\tc\td"), true},
        {"extra lines ignored", extra, true},
        {"other format tag", otherTag, true},
        {"row line with three tabs", shortRow, false},
        {"twenty lines", missing, false},
        {"empty file", {}, false},
    };
    for (const Case& c : cases) {
        TLauncherTable t = SampleTable();
        std::string error;
        EXPECT_EQ(LinesToTable(c.lines, t, error), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(t, SampleTable()) << c.name << ": a failed load changed the table";
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
}

TEST(LauncherFile, ShortRowsLoadWithEmptyTrailingCells) {
    TLauncherTable t;
    std::string error;
    ASSERT_TRUE(LinesToTable(TwentyOneLines("1\ta\tb\tc\td"), t, error));
    EXPECT_EQ(t.server, "s");
    EXPECT_EQ(t.password, "w");
    // A five-cell row is padded to eleven cells with empty strings.
    EXPECT_EQ(t.rows[15], (TLauncherRow{"1", "a", "b", "c", "d", "", "", "", "", "", ""}));
}

// Blank lines or blanks at either end of the whole text do not count as a difference. Letter case,
// a blank inside a line and a different tag do.
TEST(LauncherFile, HasDiffTrimsOnlyTheEnds) {
    const Lines base = TableToLines(SampleTable());
    struct Case {
        const char* name;
        Lines current;
        bool differs;
    };
    Lines trailing = base;
    trailing.push_back("");
    trailing.push_back(" \t");
    Lines caseChange = base;
    caseChange[2] = "demo";
    Lines inner = base;
    inner[6] += " ";
    Lines leading = base;
    leading.insert(leading.begin(), "  ");
    Lines otherTag = base;
    otherTag[0] = "KRVMV1.1";
    const Case cases[] = {
        {"same", base, false},
        {"blank lines at the end", trailing, false},
        {"blanks at the start", leading, false},
        {"letter case", caseChange, true},
        {"blank inside", inner, true},
        {"format tag", otherTag, true},
    };
    for (const Case& c : cases) EXPECT_EQ(LinesDiffer(base, c.current), c.differs) << c.name;
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

TEST(LauncherFile, DemoFileStartsTwoViewersAgainstTheDemoServer) {
    std::string bytes, error;
    // KRV_DEMO_LAUNCHER_FILE is a path supplied to the test. The file is read as raw bytes so that
    // SplitLines sees its byte-order mark and its line ends.
    FILE* f = std::fopen(KRV_DEMO_LAUNCHER_FILE, "rb");
    ASSERT_NE(f, nullptr);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
    const std::vector<std::string> lines = SplitLines(bytes);
    TLauncherTable t;
    ASSERT_TRUE(LinesToTable(lines, t, error)) << error;
    // The file must be exactly what TableToLines would write for its table.
    EXPECT_FALSE(LinesDiffer(lines, TableToLines(t))) << "written as the launcher writes it";
    int ticked = 0;
    for (const TLauncherRow& row : t.rows) {
        if (row[lcUse] != "1") continue;
        ++ticked;
        EXPECT_EQ(row[lcServer], "127.0.0.1");
        EXPECT_EQ(row[lcProject], "DEMO");
        EXPECT_EQ(row[lcUser], "operator");
        EXPECT_EQ(row[lcPassword], "pass");
    }
    // Exactly two rows are ticked, and each of them uses the demo server at 127.0.0.1.
    EXPECT_EQ(ticked, 2);
}

}  // namespace
}  // namespace krv
