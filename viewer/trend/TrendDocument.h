#pragma once

#include <QByteArray>
#include <string>

#include "TrendDefinition.h"

namespace krv {

// A trend definition with the file it came from: loading sets the write-back rules, and
// changes go back only into a user's own file that still exists and that loaded whole.
class TTrendDocument {
public:
    TTrendDocument() { fDef.Reset(); }
    ~TTrendDocument();
    TTrendDocument(const TTrendDocument&) = delete;
    TTrendDocument& operator=(const TTrendDocument&) = delete;

    // Reads bytes loaded from path ("" when the definition came from no file). True when
    // the whole file was read; otherwise the definition keeps what was read before the
    // failure and is never written back.
    bool Load(const QByteArray& bytes, const std::string& path);
    // Back to the empty definition (no file).
    void Init();

    // Writes the definition over the file at path when write-back is on, the last load
    // succeeded and the file exists; atomically. False when nothing was written.
    bool AutoSave(const std::string& path);
    // Marks the definition changed (written back at destruction unless saved since).
    void Touch() { fbChanged = true; }

    TTrendDefinition& Def() { return fDef; }
    const TTrendDefinition& Def() const { return fDef; }
    const std::string& SavePath() const { return fSavePath; }
    bool Viewer() const { return fbViewer; }
    bool AutoSaveOn() const { return fbAutoSave; }
    bool LoadedWhole() const { return fbLoadedWhole; }
    // Why the last load stopped ("" when it read the whole file).
    const std::string& LoadError() const { return fLoadError; }

    // The write-back rule for a file name: "USER" anywhere in the upper-case name.
    static bool IsUserFile(const std::string& path);

private:
    TTrendDefinition fDef;
    std::string fSavePath;
    std::string fLoadError;
    bool fbViewer = false;
    bool fbAutoSave = false;
    bool fbLoadedWhole = true;
    bool fbChanged = false;
};

}  // namespace krv
