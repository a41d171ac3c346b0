#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace krv::test {

// The desktop's launcher as a test chooses it: while this lives, PATH is one folder that
// holds an `xdg-open` which notes each file it is given and ends with `exitCode` (3 is
// xdg-open's "no program for it"), or no xdg-open at all.
class TFakeXdgOpen {
public:
    TFakeXdgOpen(const std::filesystem::path& folder, std::optional<int> exitCode)
        : fFolder(folder) {
        std::filesystem::create_directories(folder);
        if (exitCode) {
            const auto script = folder / "xdg-open";
            std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << Log().string()
                                  << "'\nexit " << *exitCode << "\n";
            ::chmod(script.c_str(), 0755);
        }
        if (const char* p = std::getenv("PATH")) fPath = p;
        ::setenv("PATH", folder.c_str(), 1);
    }
    ~TFakeXdgOpen() { ::setenv("PATH", fPath.c_str(), 1); }
    TFakeXdgOpen(const TFakeXdgOpen&) = delete;
    TFakeXdgOpen& operator=(const TFakeXdgOpen&) = delete;

    // The files handed to xdg-open, one a line.
    std::string Opened() const {
        std::ifstream in(Log());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path Log() const { return fFolder / "opened.log"; }

    std::filesystem::path fFolder;
    std::string fPath;
};

}  // namespace krv::test
