/*
 * Computes the alarm's checksum by adding the UTF-16 unit sums of its texts to its times, status
 * code and comment count in 64 bits.
 */
#include "AlarmRec.h"

#include "AlarmText.h"

namespace krv {

int64_t TAlarmRec1::GetCS() const {
    int64_t cs = Utf16UnitSum(fStatusText);
    cs += static_cast<int64_t>(fDt1) + static_cast<int64_t>(fDt2);
    cs += static_cast<int64_t>(fStatusCode) + static_cast<int64_t>(fiComment);
    for (const std::string& t : fCap) cs += Utf16UnitSum(t);
    for (const std::string& t : fInfo) cs += Utf16UnitSum(t);
    return cs;
}

}  // namespace krv
