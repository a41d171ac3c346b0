#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// Row icons of the side menu.
enum TMenuIcon { miFolder = 0, miDocument = 1, miPdfFile = 5, miImageFile = 6, miExcelFile = 7 };

struct TMenuRow {
    std::string text;
    int icon = miFolder;
    int tag = -1;  // entry index; -1 for a folder row
};

// A menu line that cannot be read: its number in the file (the header is line 1) and text.
struct TMenuBadLine {
    int number = 0;
    std::string text;
};

// A server folder that the menu lists live at the current path.
struct TServerFolderView {
    int entry = -1;          // the server folder entry that stands for it
    std::string serverPath;  // what to list
    int icon = miFolder;     // icon of its file rows
};

// The side menu's content: the entries of the menu file "SYSTEM.KRVMENU" as a tree of
// folders shown one level at a time. Paths are elements joined with "/", "" at the root.
class TMenuModel {
public:
    // Parses the whole file (UTF-8, optional byte-order mark). The header line is dropped;
    // empty lines and lines whose path is empty are skipped. A line with a path and no tab
    // fails the whole load: the menu is left empty and badLine (when given) holds the line.
    bool Load(std::string_view text, TMenuBadLine* badLine = nullptr);

    // The server folder to list at path, if an entry stands for one there.
    std::optional<TServerFolderView> ServerFolderAt(const std::string& path) const;
    // Rows of the regular menu at path, once per text in first-occurrence order.
    std::vector<TMenuRow> RowsAt(const std::string& path) const;
    // Rows of a listed server folder: sub-folders ascending (any letter case), then files
    // in descending order, with the entry's icon.
    static std::vector<TMenuRow> ServerRows(const TServerFolderView& view,
                                            std::vector<std::string> folders,
                                            std::vector<std::string> files);
    // The command a click on a row sends; "" for folder rows.
    std::string ClickCommand(const std::string& path, const TMenuRow& row) const;

    // The path one level up.
    static std::string ParentOf(const std::string& path);
    static std::string ChildOf(const std::string& path, const std::string& folder);
    // Caption of the back button at path ("" when at the root).
    static std::string BackCaption(const std::string& path);
    // Title of the folder shown.
    static std::string Title(const std::string& path);

    const std::string& Startup() const { return fStartup; }
    size_t EntryCount() const { return fCmd.size(); }
    const std::string& EntryDir(size_t i) const { return fDir[i]; }
    const std::string& EntryName(size_t i) const { return fName[i]; }
    const std::string& EntryCommand(size_t i) const { return fCmd[i]; }

private:
    std::vector<std::string> fDir;
    std::vector<std::string> fName;
    std::vector<std::string> fCmd;
    std::string fStartup;
};

}  // namespace krv
