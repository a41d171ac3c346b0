#include "DebugLog.h"
#include "FileCache.h"
#include "KRVComm.h"
#include "Wire.h"

namespace krv {

namespace {

// The archive's name as the server knows it: the file name without folder and extension.
std::string ProjectIdOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

int MapStatus(int32_t status) {
    switch (status) {
        case 2:
            return dsContent;
        case 1:
            return dsUpToDate;
        case 0:
            return dsRefused;
        default:
            return dsFailed;
    }
}

}  // namespace

int TKRVComm::DownloadExchange(const TMemStream& req, TMemStream& sr, int64_t& iDate, bool withAuth,
                               std::vector<int32_t>* pAuth) {
    auto reply = Exchange(req, kMaxDownloadBytes);
    if (!reply) return dsNoReply;
    size_t frameLen = 0;
    FrameComplete(*reply, frameLen);
    TMemStream& r = *reply;
    r.Resize(frameLen);  // bytes behind the frame are not part of this reply
    if (frameLen < 12) return dsFailed;

    r.SetPosition(4);
    char magic[4];
    r.Read(magic, 4);
    const int32_t status = ReadInt32(r);
    if (withAuth && std::string_view(magic, 4) == "KR01") {
        const int32_t m = ReadInt32(r);
        if (r.Overrun() || (m > 0 && static_cast<size_t>(m) > r.Remaining())) {
            DebugLog("download reply: authority text of %d bytes overruns the reply", m);
            return dsFailed;
        }
        if (m > 0) {
            std::string text(static_cast<size_t>(m), '\0');
            r.Read(text.data(), text.size());
            if (pAuth) *pAuth = ParseAuthorityText(text);
        }
    }
    const int result = MapStatus(status);
    if (result != dsContent) return result;
    const int64_t stamp = ReadInt64(r);
    ReadInt32(r);
    if (r.Overrun()) return dsFailed;
    sr.SetPosition(sr.Size());
    sr.Write(r.Data() + r.Position(), r.Remaining());
    iDate = stamp;
    return dsContent;
}

int TKRVComm::DoDownload(TMemStream& sr, const std::string& pa, int64_t& iDate, bool bDoc,
                         std::vector<int32_t>* pAuth) {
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
    WriteInt64(req, iDate);
    WriteStr(req, pa, true);
    FinishFrame(req);
    return DownloadExchange(req, sr, iDate, false, nullptr);
}

std::string TKRVComm::SaveToCache(const std::string& path, const std::string& /*dir*/) {
    TMemStream content;
    int64_t stamp = 0;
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
    if (!WriteFileAtomic(local, content.Data(), content.Size())) return {};
    return local;
}

}  // namespace krv
