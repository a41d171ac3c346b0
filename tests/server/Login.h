#pragma once

#include "RecordedRequest.h"
#include "ServerData.h"

namespace krv::test {

// The user whose customer, user name and password match the request header.
const TUser* FindLogin(const TServerData& data, const TRecordedRequest& req);

}  // namespace krv::test
