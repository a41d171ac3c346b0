#pragma once

#include <functional>
#include <string>
#include <vector>

namespace krv {

// One entry of the tag browser's list.
struct TBrowserEntry {
    std::string text;
    bool folder = false;
};

// The browser's header: the folder button (hidden at the top level) and the label.
struct TBrowserHeader {
    bool buttonVisible = false;
    std::string buttonText;
    std::string label;
};

// The tag browser's catalogue and its folder navigation, without widgets.
class TTagBrowserModel {
public:
    // The catalogue to show: the trend file's lines, else the project's; null when both
    // are empty (the server is asked then).
    static const std::vector<std::string>* PickSource(const std::vector<std::string>& trend,
                                                      const std::vector<std::string>& project);

    // Sorts a catalogue in place (stable); the default ignores letter case byte-wise, the
    // screen sets the user's collation.
    using TSorter = std::function<void(std::vector<std::string>&)>;
    void SetSorter(TSorter sorter) { fSorter = std::move(sorter); }

    // Takes a catalogue (sorted here) and returns to the top level.
    void SetCatalogue(std::vector<std::string> lines);
    // Entries of the current folder: folders (once each, letter case aside) where their
    // first line falls, tag entries, in catalogue order.
    std::vector<TBrowserEntry> Entries() const;
    TBrowserHeader Header() const;
    void EnterFolder(const std::string& name);
    // The folder button: one level up.
    void FolderUp();
    // The first catalogue line whose path is the current folder plus text; null for none.
    const std::string* FindEntry(const std::string& text) const;

    const std::vector<std::string>& Lines() const { return fBMsl; }
    const std::string& Position() const { return fBMPos; }

private:
    std::vector<std::string> fBMsl;  // sorted catalogue lines
    std::string fBMPos;              // current folder, elements joined by "/"
    TSorter fSorter;
};

}  // namespace krv
