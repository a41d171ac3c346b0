/*
 * Holds the process-wide login texts, session id and authority list, and resolves the server port
 * and the Documents folder on demand, with an injected value winning over the environment.
 */
#include "Globals.h"

#include <cstdlib>

namespace krv {

TSharedText gServer;
TSharedText gProject;
TSharedText gCustomer;
TSharedText gUser;
TSharedText gPassword;
TSharedText gLastError;
std::atomic<int32_t> gSessionId{0};
std::vector<int32_t> gAuthList;

namespace {

int PortFromEnvironment() {
    if (const char* env = std::getenv("KRV_PORT")) {
        char* end = nullptr;
        const long v = std::strtol(env, &end, 10);
        // Only a whole decimal in 1..65535 counts: "8080" gives 8080, while "80x" (end stops at x)
        // or "70000" falls back to 9000.
        if (end != env && *end == '\0' && v > 0 && v < 65536) return static_cast<int>(v);
    }
    return 9000;
}

std::atomic<int> gPort{0};
TSharedText gDocumentsDir;

}  // namespace

int ServerPort() {
    int p = gPort.load();
    // 0 means unresolved, so the environment is read on first use and again after
    // SetServerPort(0).
    if (p == 0) {
        p = PortFromEnvironment();
        gPort.store(p);
    }
    return p;
}

void SetServerPort(int port) {
    gPort.store(port);
}

std::string DocumentsDir() {
    std::string dir = gDocumentsDir.Get();
    if (!dir.empty()) return dir;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/Documents";
}

void SetDocumentsDir(std::string dir) {
    gDocumentsDir.Set(std::move(dir));
}

}  // namespace krv
