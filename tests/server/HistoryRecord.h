#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "ServerData.h"

namespace krv::test {

// Records live values as history at time now: a key "[!TAG]" adds a point to the history
// of TAG (other keys as they are). Each tag keeps at most keep points, the newest.
void RecordHistory(TServerData& data, const std::map<std::string, TValue>& values, int64_t now,
                   size_t keep = 200000);

}  // namespace krv::test
