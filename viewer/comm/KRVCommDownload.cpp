/*
 * Downloads a project archive or a single server file and stores a file in the local cache. Both
 * downloads build a request and hand it to DownloadExchange, which applies the download budget,
 * size cap and minimum progress before ParseDownloadReply fills sr and iDate. A request refused
 * before sending reports dsNoReply.
 */
#include "DebugLog.h"
#include "FileCache.h"
#include "KRVComm.h"
#include "ReplyReaders.h"
#include "Wire.h"

namespace krv {

namespace {

// The archive's name as the server knows it: the file name without folder and extension.
std::string ProjectIdOf(const std::string& path) {
    // The dot is searched in the name only: "/a/b.c/proj.v1.krv" gives "proj.v1", and "dir.x/name"
    // gives "name".
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

}  // namespace

int TKRVComm::DownloadExchange(const TMemStream& req, TMemStream& sr, int64_t& iDate, bool withAuth,
                               std::vector<int32_t>* pAuth) {
    // A download ends when it passes its budget or makes too little progress, so that a
    // trickling server cannot hold the login (and the viewer mutex with it) for good.
    TNetLimits limits = WithBudget(fNet, fNet.downloadDeadlineMs);
    limits.maxReply = kMaxDownloadBytes;
    limits.minProgressBytes = fNet.downloadMinBytes;
    auto reply = Exchange(req, limits);
    if (!reply) return dsNoReply;
    // withAuth is true only for project downloads, which pass pAuth along.
    return ParseDownloadReply(*reply, sr, iDate, withAuth, pAuth);
}

int TKRVComm::DoDownload(TMemStream& sr, const std::string& pa, int64_t& iDate, bool bDoc,
                         std::vector<int32_t>* pAuth) {
    // With bDoc the path goes to the server as it stands.
    const std::string name = bDoc ? pa : ProjectIdOf(pa);
    if (name.size() > 255) {
        DebugLog("project download refused: name of %zu bytes", name.size());
        return dsNoReply;
    }
    TMemStream req;
    if (!SetCmdHeader(req, cmdProject, "KR01")) return dsNoReply;
    WriteInt64(req, FileStamp(pa));
    WriteStr(req, name, true);
    FinishFrame(req);
    return DownloadExchange(req, sr, iDate, true, pAuth);
}

int TKRVComm::DoDownload2(TMemStream& sr, const std::string& pa, int64_t& iDate) {
    if (pa.size() > 255) {
        DebugLog("file download refused: path of %zu bytes", pa.size());
        return dsNoReply;
    }
    TMemStream req;
    if (!SetCmdHeader(req, cmdFile, "KR00")) return dsNoReply;
    // iDate is both sent and, through DownloadExchange, overwritten by the reply's stamp.
    WriteInt64(req, iDate);
    WriteStr(req, pa, true);
    FinishFrame(req);
    return DownloadExchange(req, sr, iDate, false, nullptr);
}

std::string TKRVComm::SaveToCache(const std::string& path, const std::string& /*dir*/) {
    TMemStream content;
    int64_t stamp = 0;
    // The status is not looked at: any download that leaves content empty gives "", whatever its
    // status.
    DoDownload2(content, path, stamp);
    if (content.Size() == 0) return {};
    const std::string name = CacheFileName(path);
    if (name.empty()) {
        DebugLog("cache refused for server path \"%s\"", path.c_str());
        return {};
    }
    const std::string dir = CacheDir();
    MakeDirs(dir);
    const std::string local = dir + "/" + name;
    // The local path is returned only once the whole content is written.
    if (!WriteFileAtomic(local, content.Data(), content.Size())) return {};
    return local;
}

}  // namespace krv
