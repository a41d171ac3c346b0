/*
 * Builds the side menu from a tab-separated menu file into three parallel vectors, one slot per
 * entry, plus the first startup command; Load must run before the queries. RowsAt lists one folder
 * level by matching entry folders against the path plus "/", ServerFolderAt finds an entry whose
 * command is a server prefix in any letter case covering the path, and ClickCommand turns a row's
 * tag back into the command to send. The static helpers work on "/"-joined path elements, "" being
 * the root.
 */
#include "MenuModel.h"

#include <strings.h>

#include <algorithm>
#include <functional>
#include <set>

#include "ItemSplit.h"

namespace krv {

namespace {

// Joins the first count parts with '/'; a count of 0 gives "".
std::string Join(const std::vector<std::string>& parts, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) out += '/';
        out += parts[i];
    }
    return out;
}

std::string Upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The command's file name without folder and extension.
std::string BaseName(const std::string& command) {
    // The first ';' item is the file, its folder runs to the last '/', '\' or ':':
    // "sub/Startup.krve;X<TAB>Y" gives "Startup".
    std::string file = SplitItems(command, ';').empty() ? command : SplitItems(command, ';')[0];
    const size_t slash = file.find_last_of("/\\:");
    if (slash != std::string::npos) file.erase(0, slash + 1);
    const size_t dot = file.find_last_of('.');
    if (dot != std::string::npos) file.resize(dot);
    return file;
}

int ServerIcon(const std::string& command) {
    const std::string up = Upper(command);
    if (StartsWith(up, ":JPG:")) return miImageFile;
    if (StartsWith(up, ":PDF:")) return miPdfFile;
    if (StartsWith(up, ":EXCEL:")) return miExcelFile;
    return -1;
}

// Orders by strcasecmp, so texts that differ only in letter case count as equal, which RowsAt's
// seen set relies on.
struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

}  // namespace

bool TMenuModel::Load(std::string_view text, TMenuBadLine* badLine) {
    fDir.clear();
    fName.clear();
    fCmd.clear();
    fStartup.clear();
    if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    int number = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string line(text.substr(0, eol));
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Every line counts, skipped ones too, so number is the line's number in the file.
        if (++number == 1) continue;  // the header
        const auto fields = SplitItems(line, '\t');
        if (fields.empty() || fields[0].empty()) continue;
        // A line without a tab, or whose tab an unclosed quote swallowed, has one field.
        if (fields.size() < 2) {
            // A path without a command is a broken menu file, not an entry to leave out.
            fDir.clear();
            fName.clear();
            fCmd.clear();
            fStartup.clear();
            if (badLine != nullptr) *badLine = TMenuBadLine{number, line};
            return false;
        }
        const std::string& path = fields[0];
        const std::string& cmd = fields[1];
        // fDir, fName and fCmd grow together, so one index names the same entry in all three.
        fCmd.push_back(cmd);
        // A command starting with ':' makes the whole path the entry's folder, with no name.
        if (!cmd.empty() && cmd[0] == ':') {
            fDir.push_back(path.back() == '/' ? path : path + "/");
            fName.emplace_back();
            continue;
        }
        // The path is not empty here: "A/B/doc" gives name "doc" and folder "A/B/"; a lone "doc"
        // gives folder "/", the root that RowsAt looks for.
        const auto elements = SplitItems(path, '/');
        fName.push_back(elements.back());
        fDir.push_back(Join(elements, elements.size() - 1) + "/");
        if (fStartup.empty() && Upper(BaseName(cmd)) == "STARTUP") fStartup = cmd;
    }
    return true;
}

std::optional<TServerFolderView> TMenuModel::ServerFolderAt(const std::string& path) const {
    // The added "/" lets path "A/B" match folder "A/B/" but not "A/BC/".
    const std::string prefix = path + "/";
    for (size_t i = 0; i < fCmd.size(); ++i) {
        const int icon = ServerIcon(fCmd[i]);
        // The entry applies when its folder is the path or lies above it; the first such entry in
        // file order wins.
        if (icon < 0 || !StartsWith(prefix, fDir[i])) continue;
        std::string base = fCmd[i];
        if (base.back() != '/' && base.back() != '\\') base += '/';
        // Folder "Photos/", command ":JPG:srv/pics" and path "Photos/Old" give
        // ":JPG:srv/pics/Old/".
        return TServerFolderView{static_cast<int>(i), base + prefix.substr(fDir[i].size()), icon};
    }
    return std::nullopt;
}

std::vector<TMenuRow> TMenuModel::RowsAt(const std::string& path) const {
    std::vector<TMenuRow> rows;
    std::set<std::string, CaseLess> seen;
    const std::string prefix = path + "/";
    const size_t n = path.empty() ? 0 : SplitItems(path, '/').size();
    for (size_t i = 0; i < fCmd.size(); ++i) {
        const std::string& d = fDir[i];
        TMenuRow row;
        // The trailing "/" adds an empty last element ("A/B/" gives A, B and ""), so size() - 1 is
        // the folder's depth; at path "A" (n 1), folder "A/B/" gives folder row B and folder "A/"
        // a document row.
        const auto dirElements = SplitItems(d, '/');
        if (path.empty()) {
            if (d == "/") {
                row = TMenuRow{fName[i], miDocument, static_cast<int>(i)};
            } else {
                row = TMenuRow{dirElements[0], miFolder, -1};
            }
        } else {
            if (!StartsWith(d, prefix)) continue;
            if (n < dirElements.size() - 1) {
                row = TMenuRow{dirElements[n], miFolder, -1};
            } else {
                row = TMenuRow{fName[i], miDocument, static_cast<int>(i)};
            }
        }
        // The first row of a text in any letter case wins, so a folder holding many entries shows
        // once.
        if (seen.insert(row.text).second) rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TMenuRow> TMenuModel::ServerRows(const TServerFolderView& view,
                                             std::vector<std::string> folders,
                                             std::vector<std::string> files) {
    // Folders by strcasecmp, files by plain byte order; file rows carry the entry index as tag so
    // that ClickCommand finds the server command.
    std::sort(folders.begin(), folders.end(), CaseLess());
    std::sort(files.begin(), files.end(), std::greater<>());
    std::vector<TMenuRow> rows;
    for (auto& f : folders) rows.push_back(TMenuRow{std::move(f), miFolder, -1});
    for (auto& f : files) rows.push_back(TMenuRow{std::move(f), view.icon, view.entry});
    return rows;
}

std::string TMenuModel::ClickCommand(const std::string& path, const TMenuRow& row) const {
    // Folder rows (tag -1) and tags past the entries give "".
    if (row.tag < 0 || static_cast<size_t>(row.tag) >= fCmd.size()) return {};
    std::string cmd = fCmd[static_cast<size_t>(row.tag)];
    if (!StartsWith(cmd, ":JPG:") && !StartsWith(cmd, ":PDF:") && !StartsWith(cmd, ":EXCEL:")) {
        return cmd;
    }
    // A file of a listed server folder: the entry's command, then the sub-folders entered
    // below the entry and the file name.
    const std::string full = path + "/" + row.text;
    const std::string& dir = fDir[static_cast<size_t>(row.tag)];
    // Path "Photos/Old", row "x.jpg", folder "Photos/" and command ":JPG:srv/pics" give
    // ":JPG:srv/pics/Old/x.jpg".
    const std::string rest = full.size() > dir.size() ? full.substr(dir.size()) : std::string();
    if (cmd.back() != '/') cmd += '/';
    return cmd + rest;
}

std::string TMenuModel::ParentOf(const std::string& path) {
    const auto elements = SplitItems(path, '/');
    return elements.size() < 2 ? std::string() : Join(elements, elements.size() - 1);
}

std::string TMenuModel::ChildOf(const std::string& path, const std::string& folder) {
    return path.empty() ? folder : path + "/" + folder;
}

std::string TMenuModel::BackCaption(const std::string& path) {
    if (path.empty()) return {};
    const auto elements = SplitItems(path, '/');
    // "A" gives "<MENU", "A/B" gives "<A".
    return elements.size() < 2 ? "<MENU" : "<" + elements[elements.size() - 2];
}

std::string TMenuModel::Title(const std::string& path) {
    if (path.empty()) return "MENU";
    return SplitItems(path, '/').back();
}

}  // namespace krv
