#pragma once

#include <string>

namespace krv {

// The launcher's guide "KRVMultiViewer.pdf": the one in the current folder when there is
// one there, else the one built beside the program (where the launcher is installed), else
// the current folder's name, which then opens nothing.
std::string GuideDocumentPath(const std::string& currentDir, const std::string& programDir);

}  // namespace krv
