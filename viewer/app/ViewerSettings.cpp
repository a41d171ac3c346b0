/*
 * Reads and rewrites the settings INI file under the viewer mutex. Every save goes through Modify,
 * which rereads the whole file, applies one change to the parsed INI and writes the result
 * atomically, so keys written by other processes survive. Loading reads under the lock but parses
 * after releasing it.
 */
#include "ViewerSettings.h"

#include <functional>

#include "DebugLog.h"
#include "FileBytes.h"
#include "FileCache.h"
#include "IniFile.h"
#include "ViewerMutex.h"

namespace krv {

namespace {

constexpr size_t kMaxSettingsBytes = 1 << 20;

bool Modify(const std::string& path, TViewerMutex& mutex,
            const std::function<void(TIniFile&)>& change) {
    // The lock spans both the read and the write, so two processes cannot each read the old file
    // and then overwrite the other's change.
    TViewerMutexLock lock(mutex);
    std::string text;
    const TReadStatus rs = ReadFileBytes(path, text, kMaxSettingsBytes);
    // A missing file starts from an empty INI. Any other failed read writes nothing, because
    // writing back partial text would drop the keys of others.
    if (rs != TReadStatus::rsOk && rs != TReadStatus::rsMissing) {
        DebugLog("settings %s not read: not written back", path.c_str());
        return false;
    }
    TIniFile ini = TIniFile::Parse(text);
    change(ini);
    const std::string out = ini.Serialize();
    return WriteFileAtomic(path, out.data(), out.size());
}

}  // namespace

TStoredSettings LoadSettings(const std::string& path, TViewerMutex& mutex) {
    std::string text;
    {
        TViewerMutexLock lock(mutex);
        ReadFileBytes(path, text, kMaxSettingsBytes);
    }
    // Parsing after the lock is released keeps the hold short, since the text is already this
    // call's own copy.
    const TIniFile ini = TIniFile::Parse(text);
    TStoredSettings s;
    s.fields.server = ini.ReadString("SECTION", "SERVER");
    s.fields.customer = ini.ReadString("SECTION", "CUSTOMER");
    s.fields.project = ini.ReadString("SECTION", "SYSTEM");
    s.fields.user = ini.ReadString("SECTION", "USER");
    s.direction = ini.ReadInteger("SECTION", "DIR", 0);
    return s;
}

bool SaveLoginFields(const std::string& path, const TLoginFields& fields, TViewerMutex& mutex) {
    return Modify(path, mutex, [&](TIniFile& ini) {
        ini.WriteString("SECTION", "SERVER", fields.server);
        ini.WriteString("SECTION", "CUSTOMER", fields.customer);
        ini.WriteString("SECTION", "SYSTEM", fields.project);
        ini.WriteString("SECTION", "USER", fields.user);
    });
}

bool SaveAlarmRecord(const std::string& path, const std::string& server,
                     const std::string& regionText, TViewerMutex& mutex) {
    return Modify(path, mutex, [&](TIniFile& ini) {
        ini.WriteString("ALARM", "SERVER", server);
        ini.WriteString("ALARM", "REGION", regionText);
    });
}

bool SaveDirection(const std::string& path, int direction, TViewerMutex& mutex) {
    return Modify(path, mutex,
                  [&](TIniFile& ini) { ini.WriteInteger("SECTION", "DIR", direction); });
}

}  // namespace krv
