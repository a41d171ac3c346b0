/*
 * Command codes of the requests the test server handles, switched on in BuiltinCommands. Related
 * commands share a high byte, such as the project, folder and file downloads at 0x9000 to 0x9002.
 */
#pragma once

#include <cstdint>

namespace krv::test {

inline constexpr uint32_t kCmdProject = 0x9000;
inline constexpr uint32_t kCmdFolder = 0x9001;
inline constexpr uint32_t kCmdFile = 0x9002;
inline constexpr uint32_t kCmdAlarmList = 0x4100;
inline constexpr uint32_t kCmdAlarmComments = 0x4200;
inline constexpr uint32_t kCmdAlarmUpload = 0x4300;
inline constexpr uint32_t kCmdRegion = 0x4500;
inline constexpr uint32_t kCmdTable = 0x5000;
inline constexpr uint32_t kCmdTrendCatalogue = 0x5100;
inline constexpr uint32_t kCmdSubscribe = 0x6000;
inline constexpr uint32_t kCmdWrite = 0x7000;
inline constexpr uint32_t kCmdHistory = 0x8000;
inline constexpr uint32_t kCmdHistoryRaw = 0x8001;

}  // namespace krv::test
