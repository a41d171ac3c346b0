#pragma once

#include <string>

namespace krv {

// The launcher's own file version; it moves with the launcher, not with the project.
constexpr const char* kLauncherFileVersion = "3.0.2.0";

// The launcher's version record, read once at start.
struct TEXEVersionData {
    std::string CompanyName;
    std::string FileDescription;
    std::string FileVersion;
    std::string InternalName;
    std::string LegalCopyright;
    std::string LegalTrademarks;
    std::string OriginalFileName;
    std::string ProductName;
    std::string ProductVersion;
    std::string Comments;
    std::string PrivateBuild;
    std::string SpecialBuild;
};

// The record built into this program: the file version above, the build's product version.
TEXEVersionData ReadExeVersionData();

const TEXEVersionData& ExeVersionData();

}  // namespace krv
