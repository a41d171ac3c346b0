// Rules of a table row: the tick, the defaults a ticked row takes, the slot copy-back and the
// viewer's argument list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RowRules.h"

namespace krv {
namespace {

using Args = std::vector<std::string>;

// Only the exact text "1" ticks a row; surrounding blanks, "11" and "true" do not.
TEST(RowRules, OnlyTheExactOneTicks) {
    for (const char* use : {"0", "", " 1", "1 ", "11", "true"}) {
        TLauncherRow row;
        row[lcUse] = use;
        EXPECT_FALSE(IsTicked(row)) << '"' << use << '"';
    }
    TLauncherRow row;
    row[lcUse] = "1";
    EXPECT_TRUE(IsTicked(row));
}

// A field takes its default only when it is exactly empty and the default itself is not empty.
// Here server keeps "own", project gets "P", user stays empty, and password keeps its blank. File
// and comment have no default, so they stay empty.
TEST(RowRules, TickedRowTakesDefaultsOnlyWhereEmpty) {
    TLauncherTable defaults;
    defaults.server = "S";
    defaults.project = "P";
    defaults.user = "";  // an empty default fills nothing
    defaults.password = "W";
    TLauncherRow row;
    row[lcServer] = "own";
    row[lcPassword] = " ";  // blanks are not empty
    FillFromDefaults(row, defaults);
    EXPECT_EQ(row[lcServer], "own");
    EXPECT_EQ(row[lcProject], "P");
    EXPECT_EQ(row[lcUser], "");
    EXPECT_EQ(row[lcPassword], " ");
    EXPECT_EQ(row[lcFile], "");
    EXPECT_EQ(row[lcComment], "");
}

TEST(RowRules, SlotCopiedIntoTheRowEmptyTextsAndNegativeNumbersToo) {
    // Field order is use, server, project, file, x, y, w, h, user, password, comment.
    TLauncherRow row{"1", "old", "old", "old", "1", "1", "1", "1", "old", "old", "keep"};
    TSlotValues slot;
    slot.server = "srv";
    slot.file = "MAIN.krv";
    slot.x = -1280;
    slot.y = 0;
    slot.w = 800;
    slot.h = 600;
    slot.password = "pw";
    // Every field except use and comment is overwritten, empty slot texts included. Project and
    // user become "" because the slot left them unset, and x is written as "-1280".
    CopySlotToRow(slot, row);
    EXPECT_EQ(row, (TLauncherRow{"1", "srv", "", "MAIN.krv", "-1280", "0", "800", "600", "", "pw",
                                 "keep"}));
}

// The arguments always start with -M and the row number. Then come options for the non-empty
// fields only, in a fixed order. The password is never an argument and is handed back separately
// with hasPassword.
TEST(RowRules, ViewerArguments) {
    struct Case {
        const char* name;
        int rowNumber;
        TLauncherRow row;
        Args args;
        const char* password;  // null: none handed over
    };
    // Empty W and H are left out in the first case. In the third, a server text with quotes stays
    // one element and a blank project still counts. In the fourth, a blank password counts as
    // given.
    const Case cases[] = {
        {"only project left top",
         3,
         {"1", "", "PRJ", "", "10", "20", "", "", "", "", "c"},
         {"-M", "3", "-PROJ", "PRJ", "-X", "10", "-Y", "20"},
         nullptr},
        {"every option in order",
         16,
         {"1", "srv", "P", "F.krv", "1", "2", "3", "4", "u", "pw", "comment"},
         {"-M", "16", "-SERVER", "srv", "-PROJ", "P", "-FILE", "F.krv", "-X", "1", "-Y", "2", "-W",
          "3", "-H", "4", "-USER", "u"},
         "pw"},
        {"quotes and blanks stay one argument",
         1,
         {"1", "a\" -USER \"root", "  ", "", "", "", "", "", "", "", ""},
         {"-M", "1", "-SERVER", "a\" -USER \"root", "-PROJ", "  "},
         nullptr},
        {"blank password is handed over",
         2,
         {"1", "", "", "", "", "", "", "", "", " ", ""},
         {"-M", "2"},
         " "},
    };
    for (const Case& c : cases) {
        const TViewerLaunch launch = BuildViewerLaunch(c.rowNumber, c.row);
        EXPECT_EQ(launch.args, c.args) << c.name;
        EXPECT_EQ(launch.hasPassword, c.password != nullptr) << c.name;
        if (c.password) {
            EXPECT_EQ(launch.password, c.password) << c.name;
        }
        for (const std::string& a : launch.args) EXPECT_NE(a, "-PASS") << c.name;
    }
}

}  // namespace
}  // namespace krv
