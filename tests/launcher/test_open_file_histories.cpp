// The recent-file menu in its other modes: inserted after an item, and the distinct folders.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSettings>

#include "OpenFileHistories.h"

namespace krv {
namespace {

// Flattens a menu into the text of each action, with "-" for a separator, so one list comparison
// checks both the items and where they were placed.
QStringList Texts(const QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) out << (a->isSeparator() ? "-" : a->text());
    return out;
}

class HistoriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeds the INI store that GetHistories reads with three CRLF-separated paths under
        // "Tool". The clear drops values left by earlier runs, and the sync writes them out before
        // the histories object reads them.
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "RazOdoZo", "OFH");
        s.clear();
        s.setValue("Tool", "/a/one.krvmv\r\n/b/two.krvmv\r\n/a/three.krvmv\r\n");
        s.sync();
    }
};

TEST_F(HistoriesTest, FilesAfterAnItemAndFoldersInASubmenu) {
    QMenu file;
    file.addAction("&Open");
    QAction* anchor = file.addSeparator();
    file.addAction("E&xit");
    QMenu folders;
    TOpenFileHistories h;
    h.SetUpFileItem(anchor);
    h.SetSubFolderItem(&folders);
    QStringList opened, dialogs;
    h.OnOpenFile = [&](QAction*, const QString& f) { opened << f; };
    h.OnOpenDialog = [&](QAction*, const QString& d) { dialogs << d; };
    h.GetHistories("Tool");
    // The files go right after the anchor separator and before Exit, numbered &0 to &2 in stored
    // order.
    EXPECT_EQ(Texts(file), (QStringList{"&Open", "-", "&0 /a/one.krvmv", "&1 /b/two.krvmv",
                                        "&2 /a/three.krvmv", "E&xit"}));
    // Folders are distinct and keep the order of first appearance: /a comes from one and three, /b
    // from two.
    EXPECT_EQ(Texts(folders), (QStringList{"&0 /a", "&1 /b"}));
    // Index 3 is "&1 /b/two.krvmv" (0 Open, 1 separator, 2 the &0 file); the callback gets the
    // bare path without the prefix.
    file.actions()[3]->trigger();
    folders.actions()[1]->trigger();
    EXPECT_EQ(opened, QStringList{"/b/two.krvmv"});
    EXPECT_EQ(dialogs, QStringList{"/b"});

    // Rebuilding frees the items made before: nothing piles up.
    h.AddHistory("/c/four.krvmv");
    h.UpDate();
    // Seven means Open, the separator, four files and Exit; items left over from the first build
    // would make it ten.
    EXPECT_EQ(file.actions().size(), 7);
    EXPECT_EQ(file.actions()[2]->text(), "&0 /c/four.krvmv");
    EXPECT_EQ(Texts(folders), (QStringList{"&0 /c", "&1 /a", "&2 /b"}));
}

TEST_F(HistoriesTest, OneFileModeAtATimeAndClearing) {
    QMenu sub;
    QMenu file;
    QAction* anchor = file.addSeparator();
    TOpenFileHistories h;
    h.SetUpFileItem(anchor);
    h.SetSubFileItem(&sub);  // clears the insertion point
    h.GetHistories("Tool");
    // The three files go only into the submenu, and the file menu keeps just its anchor.
    EXPECT_EQ(sub.actions().size(), 3);
    EXPECT_EQ(file.actions().size(), 1);
    // Clearing empties the submenu and the entries, and removes the key from the store.
    h.ClearHistory();
    EXPECT_TRUE(sub.actions().isEmpty());
    EXPECT_TRUE(h.Entries().isEmpty());
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "RazOdoZo", "OFH");
    EXPECT_FALSE(s.contains("Tool"));
}

}  // namespace
}  // namespace krv
