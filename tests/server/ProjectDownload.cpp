/*
 * Answers a project download. The login is checked first, then the project is looked up by the
 * counted id, its stamp compared with the client's, and its folder zipped only when the client is
 * not up to date. A "KR01" reply carries the user's authority bytes and, with content, the stamp,
 * an i32 zero and the archive.
 */
#include "ProjectDownload.h"

#include "Frame.h"
#include "Login.h"
#include "Stamps.h"
#include "ZipFolder.h"

namespace krv::test {

namespace {
// kRefused is sent only for a failed login; an unknown project, a bad body or a failed zip give
// kFailed.
constexpr int32_t kRefused = 0;
constexpr int32_t kUpToDate = 1;
constexpr int32_t kContent = 2;
constexpr int32_t kFailed = 3;
}  // namespace

std::vector<uint8_t> AnswerProjectDownload(const TRecordedRequest& req, const TServerData& data) {
    const TUser* user = FindLogin(data, req);
    if (!user) return StatusFrame("KR00", kRefused);

    TFrameReader body(req.body);
    const int64_t clientStamp = body.I64();
    const std::string id = body.CountedText();
    auto project = data.projects.find(id);
    if (!body.Ok() || project == data.projects.end()) return StatusFrame("KR00", kFailed);

    // A stamp set in the project data wins over the folder's newest stamp; NewestStamp still runs,
    // as value_or takes its argument eagerly.
    const int64_t stamp = project->second.stamp.value_or(NewestStamp(project->second.folder));
    // A client stamp of 0 always gets the archive.
    const bool upToDate = clientStamp != 0 && clientStamp == stamp;
    std::optional<std::vector<uint8_t>> archive;
    if (!upToDate) {
        archive = ZipFolder(project->second.folder);
        if (!archive) return StatusFrame("KR00", kFailed);
    }

    TFrameWriter w = ReplyHeader("KR01", upToDate ? kUpToDate : kContent);
    w.I32(static_cast<int32_t>(user->authority.size()));
    w.Bytes(user->authority);  // the stamp follows without pad
    // An up-to-date reply ends right after the authority bytes.
    if (archive) {
        w.I64(stamp);
        w.I32(0);
        w.Bytes(*archive);
    }
    return w.Finish();
}

}  // namespace krv::test
