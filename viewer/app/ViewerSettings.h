#pragma once

#include <string>

namespace krv {

class TViewerMutex;

// The login fields as the settings file "KRVViewer.ini" keeps them ("SECTION").
struct TLoginFields {
    std::string server;    // "SERVER"
    std::string customer;  // "CUSTOMER"
    std::string project;   // "SYSTEM"
    std::string user;      // "USER"

    bool operator==(const TLoginFields&) const = default;
};

struct TStoredSettings {
    TLoginFields fields;
    int direction = 0;  // "DIR": the side menu's orientation mode
};

// Every function holds the viewer mutex while it reads or rewrites the file. A writer
// reads the whole file, changes its own keys and replaces the file atomically; a file
// that exists but cannot be read is left alone (false), so no key of others is lost. The
// password is never written.
TStoredSettings LoadSettings(const std::string& path, TViewerMutex& mutex);
bool SaveLoginFields(const std::string& path, const TLoginFields& fields, TViewerMutex& mutex);
// "ALARM": the server of the last region registration and its regions ("3,7,").
bool SaveAlarmRecord(const std::string& path, const std::string& server,
                     const std::string& regionText, TViewerMutex& mutex);
// "SECTION" / "DIR", written by the side menu's orientation button.
bool SaveDirection(const std::string& path, int direction, TViewerMutex& mutex);

}  // namespace krv
