#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DocumentCommand.h"
#include "ImageViewer.h"
#include "MenuModel.h"
#include "WebPane.h"
#include "WorkbookEngine.h"

namespace krv {

// Where the screens, the side menu and the alarm screen plug into the main form. Each
// hook is optional; an unset one does nothing. A hook may throw: the form shows the error.
struct TViewerHooks {
    // The graphic screen view: a ".KRVE" document's bytes, its file name, the rename map.
    std::function<void(const std::vector<uint8_t>&, const std::string&, const TRenameMap&)>
        showScreen;
    // The spreadsheet screen: an ".XLS" or ".XLSX" document's bytes and its file name.
    std::function<void(const std::vector<uint8_t>&, const std::string&)> showSheet;
    // The trend screen: a ".KRVT" document's bytes and its absolute path; and its back step,
    // true when the step is for the dispatcher (false: the screen stepped back itself).
    std::function<void(const std::vector<uint8_t>&, const std::string&)> showTrend;
    std::function<bool()> trendPrior;
    // Clears every screen before another document or at logout.
    std::function<void()> clearScreens;
    // The side menu: loads the project's menu at login, is emptied at logout.
    std::function<void(const TMenuModel&)> loadMenu;
    std::function<void()> clearMenu;
    // The alarm screen: its regions and initialisation at login, its mark on a notification.
    std::function<void(const std::vector<int32_t>&)> initAlarm;
    std::function<void()> alarmMark;
    // The list/grid panel's once-a-second refresh.
    std::function<void()> gridTick;
    // The list/grid panel: a ".KRVG" document's bytes and its file name; cleared before
    // every document change and at logout.
    std::function<void(const std::vector<uint8_t>&, const std::string&)> showGrid;
    std::function<void()> clearGrid;
    // The browser of web pages; unset makes a Qt WebEngine view.
    TWebPaneFactory makeBrowser;
    // The spreadsheet screen's engine; unset makes the Gnumeric one.
    std::function<std::unique_ptr<WorkbookEngine>()> makeSheetEngine;
    // What the image view's worker decodes pictures with; unset is DecodePicture.
    TImageDecoder decodePicture;
    // The alert sound; unset plays the bundled one.
    std::function<void()> beep;
};

}  // namespace krv
