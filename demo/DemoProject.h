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

// The demo plant's list panel: tank levels with bars, pump states, a mixer switch and a
// set point that write.
std::string PanelFile();

// Every file the generator owns: the two screens, the list panel, the trend and the side menu.
std::vector<TDemoFile> DemoProjectFiles();

// Writes DemoProjectFiles() into dir; std::runtime_error when a file cannot be written.
void WriteDemoProject(const std::filesystem::path& dir);

}  // namespace krv::demo
