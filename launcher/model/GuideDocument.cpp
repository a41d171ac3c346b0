/*
 * Prefers the PDF in the current folder. The program folder counts only when it is named and holds
 * the file; otherwise the current-folder path comes back anyway.
 */
#include "GuideDocument.h"

#include <filesystem>
#include <system_error>

namespace krv {

std::string GuideDocumentPath(const std::string& currentDir, const std::string& programDir) {
    namespace fs = std::filesystem;
    const fs::path inCurrent = fs::path(currentDir) / "KRVMultiViewer.pdf";
    const fs::path besideProgram = fs::path(programDir) / "KRVMultiViewer.pdf";
    // Filesystem errors count as a missing file instead of throwing.
    std::error_code ec;
    if (!fs::is_regular_file(inCurrent, ec) && !programDir.empty() &&
        fs::is_regular_file(besideProgram, ec))
        return besideProgram.string();
    return inCurrent.string();
}

}  // namespace krv
