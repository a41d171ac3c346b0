// The trend tag catalogue: line and field splitting, the project catalogue file, the
// sort, the browser's folders and the source order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CatalogueFetcher.h"
#include "TagBrowserModel.h"
#include "TestLogin.h"
#include "TestServer.h"
#include "TextLines.h"
#include "TrendCatalogue.h"

namespace krv {
namespace {

using Strings = std::vector<std::string>;

// SplitLines takes CR LF as one line end and a lone CR or LF as one end each. So LF then CR gives
// an empty line between. A final end adds no empty line, and empty text gives no lines.
TEST(TrendCatalogue, LinesEndWithCrLfOrEither) {
    struct Case {
        const char* text;
        Strings lines;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then CR: two ends
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

// SplitQuoted splits at sep except inside double quotes, drops the quotes, and reads a doubled
// quote as one. A trailing sep gives a last empty field, while empty text gives no fields at all.
TEST(TrendCatalogue, FieldsSplitAtTabsAndQuotes) {
    struct Case {
        const char* text;
        char sep;
        Strings parts;
    };
    const Case cases[] = {
        {"A/B/T1\tTAG1\tm3\t0\t", '\t', {"A/B/T1", "TAG1", "m3", "0", ""}},
        {"a b\t c", '\t', {"a b", " c"}},
        {"\"x\ty\"\tT", '\t', {"x\ty", "T"}},
        {"\"say \"\"hi\"\"\"\tT", '\t', {"say \"hi\"", "T"}},
        {"A/", '/', {"A", ""}},
        {"\"a/b\"/c", '/', {"a/b", "c"}},
        {"", '/', {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitQuoted(c.text, c.sep), c.parts) << c.text;
}

// Case is ignored when comparing, so A/y comes before a/z because y precedes z, and b/x before C.
TEST(TrendCatalogue, SortIgnoresLetterCase) {
    Strings lines = {"b/x\tB", "A/y\tA", "a/z\ta", "C\tc"};
    SortCatalogue(lines);
    EXPECT_EQ(lines, (Strings{"A/y\tA", "a/z\ta", "b/x\tB", "C\tc"}));
}

// Each test gets a directory named by process id and test name, so concurrent runs never share a
// SYSTEM.KRTMENU file. TearDown removes the directory.
class TrendMenuFile : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("krv-menu-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // ReadTrendMenu opens it.
    void Write(const std::string& bytes) {
        std::ofstream(dir / "SYSTEM.KRTMENU", std::ios::binary) << bytes;
    }
};

// ReadTrendMenu needs a numeric first line, which it drops, and replaces list with the remaining
// lines. An empty file or a non-numeric first line fails and leaves list as it was, so "old"
// stays.
TEST_F(TrendMenuFile, HeaderLineIsDropped) {
    struct Case {
        std::string bytes;
        bool ok;
        Strings lines;
    };
    // The third case gives its length, 12, because its bytes contain zeros that would otherwise
    // end the literal early.
    const Case cases[] = {
        {"3\r\nA/T1\tT1\r\nT2\tT2\r\n", true, {"A/T1\tT1", "T2\tT2"}},
        {"\xEF\xBB\xBF"
         "1\rX\tY",
         true,
         {"X\tY"}},
        {std::string("\xFF\xFE"
                     "1\0\n\0Z\0\t\0T\0",
                     12),
         true,
         {"Z\tT"}},
        {"7\n", true, {}},  // header only: read, and empty
        {"", false, {}},
        {"header\nA\tB\n", false, {}},
    };
    for (const Case& c : cases) {
        Write(c.bytes);
        Strings list = {"old"};
        EXPECT_EQ(ReadTrendMenu(dir.string(), list), c.ok) << c.bytes;
        EXPECT_EQ(list, c.ok ? c.lines : Strings{"old"}) << c.bytes;
    }
    // Reading also fails once the file is gone, and when the directory name is empty.
    std::filesystem::remove(dir / "SYSTEM.KRTMENU");
    Strings list;
    EXPECT_FALSE(ReadTrendMenu(dir.string(), list));
    EXPECT_FALSE(ReadTrendMenu("", list));
}

// Folders fold paths without regard to case, so "a/T5" lands in folder A, which is listed once.
// The header's button names the level above, TREND at the top. FolderUp climbs one level per call,
// back to the empty top position.
TEST(TagBrowser, FoldersAndEntriesByLevel) {
    TTagBrowserModel m;
    m.SetCatalogue(
        {"A/B/T1\tTAG1", "T4\tTAG4", "a/T5\tTAG5", "A/T3\tTAG3", "A/B/T2\tTAG2", "A/\tEMPTY"});
    auto texts = [&] {
        std::string s;
        for (const TBrowserEntry& e : m.Entries())
            s += (e.folder ? "[" + e.text + "]" : e.text) + " ";
        return s;
    };
    // Folder A once (its first line falls first), "a" folds onto it.
    EXPECT_EQ(texts(), "[A] T4 ");
    EXPECT_FALSE(m.Header().buttonVisible);
    EXPECT_EQ(m.Header().label, "TREND");

    m.EnterFolder("A");
    EXPECT_EQ(texts(), " [B] T3 ");  // "A/" gives an entry with an empty name
    EXPECT_TRUE(m.Header().buttonVisible);
    EXPECT_EQ(m.Header().buttonText, "TREND");
    EXPECT_EQ(m.Header().label, "A");
    // The entry named by the empty text after "A/" is found with "", and it gives back its whole
    // catalogue line.
    ASSERT_TRUE(m.FindEntry(""));
    EXPECT_EQ(*m.FindEntry(""), "A/\tEMPTY");

    m.EnterFolder("B");
    EXPECT_EQ(texts(), "T1 T2 ");
    EXPECT_EQ(m.Header().buttonText, "A");
    EXPECT_EQ(m.Header().label, "B");
    ASSERT_TRUE(m.FindEntry("T2"));
    EXPECT_EQ(*m.FindEntry("T2"), "A/B/T2\tTAG2");
    EXPECT_FALSE(m.FindEntry("T9"));

    m.FolderUp();
    EXPECT_EQ(m.Position(), "A");
    m.FolderUp();
    EXPECT_EQ(m.Position(), "");
    EXPECT_EQ(texts(), "[A] T4 ");
}

// PickSource prefers the trend file's list, then the project's. It returns null when both are
// empty, leaving the server to ask.
TEST(TagBrowser, SourceOrderAndTheServerWhenBothAreEmpty) {
    const Strings trend = {"T\tFROM_FILE"};
    const Strings project = {"P\tFROM_PROJECT"};
    const Strings none;
    EXPECT_EQ(TTagBrowserModel::PickSource(trend, project), &trend);
    EXPECT_EQ(TTagBrowserModel::PickSource(none, project), &project);
    EXPECT_EQ(TTagBrowserModel::PickSource(none, none), nullptr);

    // An empty project catalogue (header only) leaves the server to ask, every time.
    test::TTestServer server;
    server.Data().trendCatalogue = {{"S/T1", "TAG1", "m", "2", "50", "0", "3", "1"}};
    ASSERT_TRUE(server.Start(0));
    SetTestLogin(server.Port());
    std::mutex m;
    std::condition_variable cv;
    std::vector<Strings> answers;
    {
        TCatalogueFetcher fetcher([&](Strings lines) {
            std::lock_guard lock(m);
            answers.push_back(std::move(lines));
            cv.notify_all();
        });
        // Request runs without the lock, so the callback never waits on the test thread. The
        // wait_for predicate still sees an answer that arrived before the wait started.
        for (size_t n = 1; n <= 2; ++n) {
            std::unique_lock lock(m);
            lock.unlock();
            EXPECT_TRUE(fetcher.Request());
            lock.lock();
            ASSERT_TRUE(
                cv.wait_for(lock, std::chrono::seconds(5), [&] { return answers.size() >= n; }));
        }
    }
    ASSERT_EQ(answers.size(), 2u);
    // The server's fields are joined with tabs, with a tab after the last one as well.
    EXPECT_EQ(answers[1], (Strings{"S/T1\tTAG1\tm\t2\t50\t0\t3\t1\t"}));
    size_t asked = 0;
    // Counts requests with that command, one for each Request call, so nothing is cached between
    // them.
    for (const auto& r : server.Requests()) asked += r.command == 0x5100u;
    EXPECT_EQ(asked, 2u);
}

}  // namespace
}  // namespace krv
