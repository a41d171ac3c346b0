/*
 * Checks the menu model loaded from tab-separated text. The first line is a header and gives no
 * row; each later line pairs a slash-separated menu path with a command. Entries are grouped into
 * folder rows and item rows per level, and commands starting with a ":TYPE:" prefix make server
 * folders. The tests also check the startup entry, why a load fails, and the static path helpers
 * that give back captions, titles and parents.
 */
#include <gtest/gtest.h>

#include "MenuModel.h"

namespace krv {
namespace {

std::vector<std::string> Texts(const std::vector<TMenuRow>& rows) {
    std::vector<std::string> out;
    // Appends a slash to each row whose tag is negative, so folder rows read as "Pumps/" in the
    // expected lists.
    for (const auto& r : rows) out.push_back(r.text + (r.tag < 0 ? "/" : ""));
    return out;
}

// Uses CRLF endings and includes a blank line, a line with an empty path and a second "Pump 1", so
// that skipping and merging are both exercised.
const char* kMenu =
    "\xEF\xBB\xBFKorvane\tPlant A\r\n"
    "Overview\tSTARTUP.KRVE\r\n"
    "Pumps/Pump 1\tpumps/P.KRVE;[!P]\t[!P1]\r\n"
    // a command with a rename pair must be quoted: the tab would end the field
    "Pumps/Pump 2\t\"pumps/P.KRVE;[!P]\t[!P2]\"\r\n"
    "Pumps/Pump 1\tother.KRVE\r\n"
    "\r\n"
    "\tno path\r\n"
    "pumps/Lower\tx.KRVE\r\n"
    "Pumps/Deep/Valve\tV.KRVE\r\n"
    "Photos\t:JPG:/pics\r\n"
    "Docs/Manuals\t:PDF:manuals/\r\n"
    "Other/startup\tsub/Startup.krvt\r\n";

class Menu : public ::testing::Test {
protected:
    void SetUp() override { menu.Load(kMenu); }
    TMenuModel menu;
};

TEST_F(Menu, RootRowsInFirstOccurrenceOrderOncePerText) {
    // "pumps" differs only in case from "Pumps": one row
    EXPECT_EQ(Texts(menu.RowsAt("")),
              (std::vector<std::string>{"Overview", "Pumps/", "Photos/", "Docs/", "Other/"}));
    // The blank line and the line with an empty path are not counted. The second "Pump 1" is
    // counted even though it adds no row: Overview, Pump 1, Pump 2, Pump 1, Lower, Valve, Photos,
    // Manuals and startup make 9.
    EXPECT_EQ(menu.EntryCount(), 9u);
}

TEST_F(Menu, FolderLevels) {
    EXPECT_EQ(Texts(menu.RowsAt("Pumps")), (std::vector<std::string>{"Pump 1", "Pump 2", "Deep/"}));
    EXPECT_EQ(Texts(menu.RowsAt("Pumps/Deep")), (std::vector<std::string>{"Valve"}));
    const auto rows = menu.RowsAt("Pumps");
    EXPECT_EQ(menu.ClickCommand("Pumps", rows[1]), "pumps/P.KRVE;[!P]\t[!P2]");
    // Rows[2] is the folder "Deep", and clicking a folder row gives no command.
    EXPECT_EQ(menu.ClickCommand("Pumps", rows[2]), "");
}

TEST_F(Menu, FirstStartupEntryInAnyCase) {
    // "sub/startup.krve" matches the startup name regardless of case or subfolder, while
    // "sub/Startup.krvt" in kMenu does not, because its extension differs.
    EXPECT_EQ(menu.Startup(), "STARTUP.KRVE");
    TMenuModel other;
    other.Load("\tHeader starting with a tab\nA\tsub/startup.krve\nB\tSTARTUP.KRVE\n");
    EXPECT_EQ(other.Startup(), "sub/startup.krve");
    EXPECT_EQ(Texts(other.RowsAt("")), (std::vector<std::string>{"A", "B"}));
}

TEST_F(Menu, ServerFoldersAndTheirCommands) {
    EXPECT_FALSE(menu.ServerFolderAt(""));
    EXPECT_FALSE(menu.ServerFolderAt("Pumps"));
    auto photos = menu.ServerFolderAt("Photos");
    ASSERT_TRUE(photos);
    // The model adds a trailing slash to the server path it was given, ":JPG:/pics".
    EXPECT_EQ(photos->serverPath, ":JPG:/pics/");
    EXPECT_EQ(photos->icon, miImageFile);
    auto deeper = menu.ServerFolderAt("Photos/2024");
    ASSERT_TRUE(deeper);
    // A subfolder below a server folder is also a server folder; its path is the parent's path
    // plus the subfolder name and a slash.
    EXPECT_EQ(deeper->serverPath, ":JPG:/pics/2024/");

    const auto rows =
        TMenuModel::ServerRows(*deeper, {"b", "A", "c"}, {"x1.jpg", "x3.jpg", "x2.jpg"});
    // Folder names are sorted ignoring case (A, b, c), and the files follow in descending order
    // (x3, x2, x1).
    EXPECT_EQ(Texts(rows),
              (std::vector<std::string>{"A/", "b/", "c/", "x3.jpg", "x2.jpg", "x1.jpg"}));
    EXPECT_EQ(menu.ClickCommand("Photos/2024", rows[3]), ":JPG:/pics/2024/x3.jpg");

    auto docs = menu.ServerFolderAt("Docs/Manuals");
    ASSERT_TRUE(docs);
    // ":PDF:manuals/" already ends in a slash, so no second slash is added.
    EXPECT_EQ(docs->serverPath, ":PDF:manuals/");
    EXPECT_EQ(Texts(menu.RowsAt("Docs")), (std::vector<std::string>{"Manuals/"}));
}

// A path without a tab breaks the file: nothing of it is kept, and the line is named.
TEST(MenuLoad, LineWithAPathAndNoTabFailsTheLoad) {
    struct {
        const char* text;
        int number;
        const char* line;
    } cases[] = {
        {"H\r\nA\tA.KRVE\r\nbroken line\r\nB\tSTARTUP.KRVE\r\n", 3, "broken line"},
        {"H\nA\tSTARTUP.KRVE\n\n\tno path\nlast", 5, "last"},
        // the tab inside the quotes is no separator
        {"H\n\"quoted\tpath\"\n", 2, "\"quoted\tpath\""},
    };
    for (const auto& c : cases) {
        TMenuModel menu;
        menu.Load(kMenu);
        TMenuBadLine bad;
        // kMenu is loaded first, so the checks below show that a failed load also discards what
        // was loaded before.
        EXPECT_FALSE(menu.Load(c.text, &bad)) << c.text;
        EXPECT_EQ(bad.number, c.number) << c.text;
        EXPECT_EQ(bad.text, c.line) << c.text;
        EXPECT_EQ(menu.EntryCount(), 0u) << c.text;
        EXPECT_EQ(menu.Startup(), "") << c.text;
        EXPECT_TRUE(menu.RowsAt("").empty()) << c.text;
    }
    TMenuModel menu;
    // A header without a tab is accepted, and a line that starts with a tab has an empty path and
    // is skipped rather than failing.
    EXPECT_TRUE(menu.Load("only a header line without tab\n\n\tskipped\n"));
    EXPECT_FALSE(menu.Load("H\nno tab"));  // without a bad-line record
}

TEST(MenuPaths, BackCaptionTitleAndParent) {
    struct {
        const char* path;
        const char* back;
        const char* title;
        const char* parent;
    } cases[] = {{"", "", "MENU", ""},
                 {"Pumps", "<MENU", "Pumps", ""},
                 {"Pumps/Deep", "<Pumps", "Deep", "Pumps"},
                 {"A/B/C", "<B", "C", "A/B"}};
    for (const auto& c : cases) {
        // At the root the caption is empty and the title is "MENU"; deeper down the caption is "<"
        // followed by the parent's title, for example "<B" for "A/B/C".
        EXPECT_EQ(TMenuModel::BackCaption(c.path), c.back) << c.path;
        EXPECT_EQ(TMenuModel::Title(c.path), c.title) << c.path;
        EXPECT_EQ(TMenuModel::ParentOf(c.path), c.parent) << c.path;
    }
    EXPECT_EQ(TMenuModel::ChildOf("", "A"), "A");
    EXPECT_EQ(TMenuModel::ChildOf("A", "B"), "A/B");
}

}  // namespace
}  // namespace krv
