// krv-screen-json: prints a screen file's parsed model as JSON, for diagnosing files from
// the field.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "GroupLinks.h"
#include "MemStream.h"
#include "ScreenJson.h"
#include "ScreenReader.h"

namespace {

// The same text goes to standard output with status 0 for -h or --help, and to standard error with
// status 2 for any argument error.
constexpr const char* kUsage =
    "Usage: krv-screen-json [--rename SOURCE DESTINATION]... FILE\n"
    "\n"
    "Reads a graphic screen file (.KRVE) and prints on standard output, as JSON, the page\n"
    "settings, every drawing object with its attributes and group, and the expression texts\n"
    "(and write-target tags) that loading the screen would register, in registration order.\n"
    "\n"
    "  --rename SOURCE DESTINATION  rename pair applied while reading, as a jump passes it\n"
    "                               (whole texts, case-sensitive); may be repeated\n"
    "  -h, --help                   this text\n"
    "\n"
    "Pictures are not decoded: this tool accepts any picture bytes (the viewer refuses a\n"
    "file whose picture it cannot load); it prints their size and a guess of their format.\n"
    "\n"
    "Exit status: 0 loaded; 1 the load failed (the JSON holds \"error\" and what was read\n"
    "before it); 2 bad arguments or unreadable file.\n";

// The whole file; files larger than this are not screens.
constexpr std::streamoff kMaxFileSize = 512LL << 20;

// Opening at the end makes tellg return the file size. A negative size (tellg failed) or one over
// the 512 MiB cap fails before any allocation. The read then starts again from offset 0.
bool ReadFile(const char* path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxFileSize) return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), size);
    return static_cast<bool>(in);
}

}  // namespace

// Arguments are read left to right, and -h or --help returns at once. A later --rename with the
// same SOURCE replaces the earlier DESTINATION. A second path, or a --rename without two values
// after it, prints the usage and exits with 2.
int main(int argc, char** argv) {
    krv::TRenameMap renames;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--rename") && i + 2 < argc) {
            renames[argv[i + 1]] = argv[i + 2];
            i += 2;
        } else if (path == nullptr && argv[i][0] != '-') {
            path = argv[i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (path == nullptr) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
        std::fprintf(stderr, "krv-screen-json: cannot read %s\n", path);
        return 2;
    }

    // Only a std::runtime_error counts as a failed load; its message becomes the JSON's "error",
    // or "load failed" when the message is empty.
    krv::TMemStream sr(std::move(bytes));
    krv::TScreenPage page;
    std::string error;
    try {
        krv::InternalLoadFromStream(sr, page, renames, {});
    } catch (const std::runtime_error& e) {
        error = e.what();
        if (error.empty()) error = "load failed";
    }
    // Groups are linked even after a failed load, so the partial page still prints its objects'
    // groups.
    krv::LinkGroups(page.fItems);
    std::fputs(krv::ScreenJson(page, error).c_str(), stdout);
    return error.empty() ? 0 : 1;
}
