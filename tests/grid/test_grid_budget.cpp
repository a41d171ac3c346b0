// Hostile panel files, generated here: the file's size, its lines and its fields are bounded
// while the file is read, so none of them takes the viewer's memory.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <ostream>
#include <string>

#include "GridLines.h"
#include "GridModel.h"
#include "MemoryLimit.h"

namespace krv {
namespace {

// A row line of a progress bar on tag n.
std::string Row(size_t n) {
    return "\t\t4\tRow " + std::to_string(n) + "\t\t\t[!T" + std::to_string(n) + "]\n";
}

// 10^6 rows: about 25 MB.
std::string MillionRows() {
    std::string s;
    s.reserve(size_t{26} << 20);
    for (size_t i = 0; i < 1000000; ++i) s += Row(i);
    return s;
}

// One row whose text is a quoted field of 43 MB.
std::string HugeQuotedField() {
    std::string s = "\t\t1\t\"";
    s.append(size_t{43} << 20, 'x');
    return s + "\"\n";
}

// Just within the size, with more lines than a panel may have.
std::string TooManyLines() {
    std::string s;
    for (size_t i = 0; i <= kMaxGridLines; ++i) s += "\t\t1\n";
    return s;
}

// The worst a file within the budgets can ask: every line a row with its own tags and
// expressions, up to the size budget.
std::string RowsUpToTheBudget() {
    std::string s;
    const std::string pad(kMaxGridFileBytes / kMaxGridLines - 200, 'p');
    for (size_t n = 0; n < kMaxGridLines; ++n) {
        const std::string t = std::to_string(n);
        s += "\t\t3\t=[!A" + t + "]\t=KRV_FORMAT('%.1f', [!B" + t + "], '---')\t" + pad + "\t[!C" +
             t + "]\t[!W" + t + "]\t[!S" + t + "]\t[!X" + t + "]\t[!N" + t + "]\n";
    }
    return s;
}

// One line of 10^6 fields.
std::string MillionFields() {
    std::string s = "\t\t1\tA";
    s.append(1000000, '\t');
    return s;
}

constexpr int kLoaded = 0, kRefused = 3, kOutOfMemory = 2;

// Runs load in a child process whose address space is the test's own plus 256 MiB, and
// returns its exit code: kLoaded, kRefused, or kOutOfMemory.
int LoadUnderLimit(const std::function<void()>& load) {
    return test::RunWithinMemory(size_t{256} << 20, [&load] {
        try {
            load();
        } catch (const TGridFileError&) {
            return kRefused;
        } catch (const std::bad_alloc&) {
            return kOutOfMemory;
        }
        return kLoaded;
    });
}

struct HostileCase {
    std::string name;
    std::function<std::string()> make;
    int outcome;
    std::string message;  // of a refusal
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostilePanelFiles : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostilePanelFiles, AreRefusedOrLoadedWithinAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit does not hold under the address sanitizer";
#endif
    const HostileCase& c = GetParam();
    const std::string file = c.make();
    if (c.outcome == kRefused) {
        TGridModel grid;
        try {
            grid.Load(file);
            ADD_FAILURE() << "loaded";
        } catch (const TGridFileError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_TRUE(grid.Items().empty());
        EXPECT_EQ(grid.Comm(), nullptr);  // refused before a client was made
    }
    const int code = LoadUnderLimit([&file] {
        TGridModel grid;
        grid.Load(file);
        grid.Clear();
    });
    EXPECT_EQ(code, c.outcome) << "0: loaded, 2: out of memory, 3: refused, 10: no limit";
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostilePanelFiles,
    ::testing::Values(HostileCase{"MillionRows", MillionRows, kRefused,
                                  "The panel file is larger than 4 MiB"},
                      HostileCase{"HugeQuotedField", HugeQuotedField, kRefused,
                                  "The panel file is larger than 4 MiB"},
                      HostileCase{"TooManyLines", TooManyLines, kRefused,
                                  "The panel file has more than 10000 lines"},
                      HostileCase{"RowsUpToTheBudget", RowsUpToTheBudget, kLoaded, ""},
                      HostileCase{"MillionFields", MillionFields, kLoaded, ""}),
    [](const auto& info) { return info.param.name; });

TEST(PanelBudgets, HoldAtTheirEdges) {
    std::string atSize = "\t\t1\tA";
    atSize.resize(kMaxGridFileBytes, 'x');
    EXPECT_EQ(SplitGridLines(atSize).size(), 1u);
    EXPECT_THROW(SplitGridLines(atSize + "x"), TGridFileError);
    std::string lines;
    for (size_t i = 0; i < kMaxGridLines; ++i) lines += "\t\t1\tA\r\n";
    EXPECT_EQ(SplitGridLines(lines).size(), kMaxGridLines);
    EXPECT_THROW(SplitGridLines(lines + "x"), TGridFileError);
    // Fields past 12 are not kept; field 12 keeps its text up to the next TAB.
    const auto f = SplitGridFields(MillionFields() + "\tlast");
    ASSERT_EQ(f.size(), kGridFieldCount);
    EXPECT_EQ(f[3], "A");
    EXPECT_EQ(f[12], "");
    EXPECT_EQ(SplitGridFields("0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13").back(), "12");
}

}  // namespace
}  // namespace krv
