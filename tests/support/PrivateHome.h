#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "TempDir.h"

namespace krv::test {

// A home folder of its own for a viewer or launcher started by a test: the viewer's
// settings file gives the customer (which has no command-line option), and a private
// 0700 runtime folder keeps the lock files and the shared block apart from other tests.
class TPrivateHome {
public:
    TPrivateHome() {
        fDir.Write("Documents/KRVViewer/KRVViewer.ini", "[SECTION]\nCUSTOMER=C1\n");
        std::filesystem::create_directories(Runtime());
        ::chmod(Runtime().c_str(), 0700);
    }
    const TTempDir& Dir() const { return fDir; }
    std::filesystem::path Runtime() const { return fDir.Path() / "run"; }

    // The environment of a program started offscreen in this home, against port.
    std::map<std::string, std::string> Environment(int port) const {
        const std::string h = fDir.Path().string();
        return {{"HOME", h},
                {"XDG_CONFIG_HOME", h + "/.config"},
                {"XDG_DATA_HOME", h + "/.local/share"},
                {"XDG_CACHE_HOME", h + "/.cache"},
                {"XDG_RUNTIME_DIR", Runtime().string()},
                {"QT_QPA_PLATFORM", "offscreen"},
                {"KRV_PORT", std::to_string(port)}};
    }

private:
    TTempDir fDir;
};

}  // namespace krv::test
