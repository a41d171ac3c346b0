#pragma once

#include <string>

#include "Globals.h"

namespace krv {

// The login values every test against the test server uses: server on loopback at port,
// customer C1, user operator, password pass.
inline void SetTestLogin(int port, const std::string& project = "PRJ") {
    SetServerPort(port);
    gServer.Set("127.0.0.1");
    gCustomer.Set("C1");
    gProject.Set(project);
    gUser.Set("operator");
    gPassword.Set("pass");
    gLastError.Clear();
}

}  // namespace krv
