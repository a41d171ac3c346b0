/*
 * Runs the slow part of a login in order: it checks the project id, downloads the archive, unpacks
 * it when it is new or when the folder has lost its menu file, reads the menu and region files,
 * and registers the regions. Each failing step writes its message to the result's error and
 * returns at once, so later fields may be unset. Progress is reported before each long phase.
 */
#include "LoginJob.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "FileBytes.h"
#include "FileCache.h"
#include "Globals.h"
#include "LoginMessages.h"
#include "ProjectArchive.h"
#include "ProjectPath.h"

namespace krv {

namespace {

// Limit on the bytes read from the menu file and the region file: 64 MiB.
constexpr size_t kMaxMenuBytes = 64 << 20;

template <typename... A>
std::string Format(const char* fmt, A... args) {
    // The first call only measures. The second writes the n characters plus the terminator that
    // std::string already keeps past its size.
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(s.data(), s.size() + 1, fmt, args...);
    return s;
}

// The project file of that name in any letter case, or the name as written.
std::string ProjectFile(const std::string& dir, const char* name) {
    const std::string p = ResolveProjectPath(dir, name);
    return p.empty() ? dir + "/" + name : p;
}

// Whether the unpacked project folder holds its menu file.
bool MenuPresent(const std::string& dir) {
    const std::string p = ResolveProjectPath(dir, "SYSTEM.KRVMENU");
    struct stat st {};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string TrimLogin(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) < 33) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) < 33) text.remove_suffix(1);
    return std::string(text);
}

TLoginResult RunLoginJob(const std::string& projectsDir, const std::string& projectId,
                         const std::atomic<bool>* cancel,
                         const std::function<void(TLoginPhase)>& progress, const TNetLimits& net) {
    auto report = [&](TLoginPhase p) {
        if (progress) progress(p);
    };
    TLoginResult r;
    // The id is joined into paths below, so only a plain file name passes.
    if (!IsPlainFileName(projectId)) {
        r.error = Format(kMsgProjectIdIncorrect, projectId.c_str());
        return r;
    }
    r.projectDir = projectsDir + "/" + projectId;
    const std::string archive = r.projectDir + ".krvproj";

    report(TLoginPhase::lpDownloading);
    TMemStream content;
    int64_t stamp = 0;
    {
        // This connection lives only for the download. cancel is set after net is copied, so it
        // replaces any flag that net carries.
        TKRVComm comm;
        comm.fNet = net;
        comm.fNet.cancel = cancel;
        r.status = comm.DoDownload(content, archive, stamp, false, &r.auth);
    }
    // Anything other than new content or up to date fails. The last stored error text is preferred
    // over the bare status code.
    if (r.status != dsContent && r.status != dsUpToDate) {
        const std::string last = gLastError.Get();
        r.error = !last.empty() ? last : Format(kMsgLoginIncorrect, r.status);
        return r;
    }
    if (r.status == dsContent) {
        report(TLoginPhase::lpUnpacking);
        const TProjectUpdate up =
            UpdateProject(r.projectDir, archive, content.Data(), content.Size(), stamp);
        if (!up.ok) {
            r.error = Format(kMsgUpdateFailed, up.error.c_str());
            return r;
        }
    } else if (!MenuPresent(r.projectDir)) {
        // Up to date, but the unpacked folder was lost or damaged: the stored archive is
        // the same project, so it is unpacked again rather than failing every login.
        std::string stored;
        // When the stored archive cannot be read, the unpacking is skipped and the menu read below
        // reports the failure.
        if (ReadFileBytes(archive, stored, kMaxDownloadBytes) == TReadStatus::rsOk) {
            report(TLoginPhase::lpUnpacking);
            const TProjectUpdate up = UpdateProject(r.projectDir, archive,
                                                    reinterpret_cast<const uint8_t*>(stored.data()),
                                                    stored.size(), FileStamp(archive));
            if (!up.ok) {
                r.error = Format(kMsgUpdateFailed, up.error.c_str());
                return r;
            }
        }
    }

    const std::string menuPath = ProjectFile(r.projectDir, "SYSTEM.KRVMENU");
    std::string text;
    if (ReadFileBytes(menuPath, text, kMaxMenuBytes) != TReadStatus::rsOk) {
        r.error = OpenErrorText(menuPath, errno);
        return r;
    }
    TMenuBadLine bad;
    if (!ParseMenuFile(text, r.menu, &bad)) {
        // The line is quoted in a message box: a few hundred bytes say enough.
        if (bad.text.size() > 200) bad.text = bad.text.substr(0, 200) + "...";
        // Number 0 means the text had no line. Otherwise the number and the cut text point the
        // user to the line that has no tab.
        r.error = bad.number == 0
                      ? Format(kMsgMenuEmpty, menuPath.c_str())
                      : Format(kMsgMenuNoTab, menuPath.c_str(), bad.number, bad.text.c_str());
        return r;
    }

    // A missing or unreadable region file counts as no regions.
    if (ReadFileBytes(ProjectFile(r.projectDir, "SYSTEM.REGION"), text, kMaxMenuBytes) ==
        TReadStatus::rsOk) {
        r.regions = ParseRegionFile(text);
    }

    report(TLoginPhase::lpRegistering);
    r.regiComm = std::make_unique<TKRVComm>();
    r.regiComm->fNet = net;
    r.regiComm->fNet.cancel = cancel;
    r.regiComm->fRegionIDs = r.regions.ids;
    // The registration always sends at least one id: kNoRegion when the file lists none.
    if (r.regiComm->fRegionIDs.empty()) r.regiComm->fRegionIDs = {kNoRegion};
    r.regiComm->RegisterRegion("", false);
    r.regiComm->fNet.cancel = nullptr;  // the region thread keeps its own
    // Without regions, the registration is sent once and the comm is not kept, so regiComm stays
    // null as the result promises.
    if (r.regions.ids.empty()) r.regiComm.reset();
    return r;
}

}  // namespace krv
