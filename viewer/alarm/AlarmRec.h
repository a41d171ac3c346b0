#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace krv {

// One alarm of the alarm list. Times are seconds since 1970 of the local wall clock.
struct TAlarmRec1 {
    int64_t fID = 0;
    int32_t fIndex = -1;  // row in the shown list; -1 when the filters hide it
    uint32_t fDt1 = 0;    // occurrence
    uint32_t fDt2 = 0;    // recovery; 0 while active
    int32_t fLevel = 0;
    int32_t fStatusCode = 0;
    std::string fStatusText;
    int32_t fRegion = 0;
    std::array<std::string, 3> fCap;
    std::array<std::string, 5> fInfo;
    std::string fJump;  // document command of the related screen
    std::string fpdf;   // server path of the attached document
    int32_t fiReaded = 0;
    int32_t fiComment = 0;

    // Checksum of what a reader sees: a changed text, time, status or comment count
    // makes a read alarm unread again. Id, level, region, jump and document stay out.
    int64_t GetCS() const;
};

}  // namespace krv
