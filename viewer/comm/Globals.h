#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace krv {

// A process-wide text that worker threads may write while another thread reads it.
class TSharedText {
public:
    std::string Get() const {
        std::lock_guard lock(fMutex);
        return fText;
    }
    void Set(std::string text) {
        std::lock_guard lock(fMutex);
        fText = std::move(text);
    }
    void Clear() { Set({}); }
    bool Empty() const {
        std::lock_guard lock(fMutex);
        return fText.empty();
    }

private:
    mutable std::mutex fMutex;
    std::string fText;
};

// Login values: written by the login, read by every request header.
extern TSharedText gServer;
extern TSharedText gProject;
extern TSharedText gCustomer;
extern TSharedText gUser;
extern TSharedText gPassword;
// Text of the last connection failure.
extern TSharedText gLastError;
// Id of the alarm-region registration, repeated by comment uploads.
extern std::atomic<int32_t> gSessionId;
// The logged-in user's authority numbers, ascending after login. UI thread only.
extern std::vector<int32_t> gAuthList;

// Monitoring-server port: KRV_PORT when set, else 9000. Tests may override it.
int ServerPort();
void SetServerPort(int port);

// The user's Documents folder; the application injects it (default ~/Documents).
std::string DocumentsDir();
void SetDocumentsDir(std::string dir);

}  // namespace krv
