#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "ServerData.h"

namespace krv::test {

// Records live values as history at time now: a key "[!TAG]" adds a point to the history
// of TAG (other keys as they are). Each tag keeps at most keep points, the newest. A flow
// of data.flowRules whose pump is stopped at that moment (its state taken from values, else
// from data.live) is recorded as 0: a stopped pump delivers none.
void RecordHistory(TServerData& data, const std::map<std::string, TValue>& values, int64_t now,
                   size_t keep = 200000);

}  // namespace krv::test
