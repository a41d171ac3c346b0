#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ScreenPage.h"

namespace krv::demo {

// The screens of the demo plant.
TScreenPage OverviewScreen();
TScreenPage DetailScreen();

// One generated file of the demo project.
struct TDemoFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Every file the generator owns: the two screens, the trend and the side menu.
std::vector<TDemoFile> DemoProjectFiles();

// Writes DemoProjectFiles() into dir; std::runtime_error when a file cannot be written.
void WriteDemoProject(const std::filesystem::path& dir);

}  // namespace krv::demo
