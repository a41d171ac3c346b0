/*
 * Answers two file requests of the test server from the tree below data.filesRoot: a download of
 * one file, checked against the client's stamp, and a folder listing that carries each listed
 * file's content inline. Both decode the request body with TFrameReader, map the client path
 * through ResolveServerPath, and build "KR00" replies with ReplyHeader or StatusFrame. A body that
 * fails to decode, a path that does not resolve and a read that fails all come back as a
 * status-only frame or an empty listing.
 */
#include "FileService.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "Frame.h"
#include "ServerPath.h"
#include "Stamps.h"

namespace krv::test {

namespace fs = std::filesystem;

namespace {

// Status words of a download reply; a body that fails to decode, a path that does not resolve and
// a read that fails are all reported as kNotFound.
constexpr int32_t kUpToDate = 1;
constexpr int32_t kContent = 2;
constexpr int32_t kNotFound = 3;

// Yields nullopt only when the file cannot be opened or a read fails hard (bad), so an empty file
// gives an empty string.
std::optional<std::string> ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// A side menu lists a server folder by its entry's whole command (":JPG:pics/"); this
// server lists the folder whatever the kind.
std::string_view WithoutKindPrefix(std::string_view path) {
    // Only the first matching prefix is stripped: ":JPG:pics/" becomes "pics/", and a path without
    // a listed prefix passes through unchanged.
    for (std::string_view kind : {":JPG:", ":PDF:", ":EXCEL:"}) {
        if (path.starts_with(kind)) return path.substr(kind.size());
    }
    return path;
}

}  // namespace

// Body: an i64 client stamp, then a counted text path. A client stamp of 0 never counts as up to
// date, so that client always gets the content.
std::vector<uint8_t> AnswerFileDownload(const TRecordedRequest& req, const TServerData& data) {
    TFrameReader body(req.body);
    const int64_t clientStamp = body.I64();
    const std::string path = body.CountedText();
    // A short body leaves zeros and empty text behind, so one Ok check after both reads covers
    // both.
    if (!body.Ok()) return StatusFrame("KR00", kNotFound);

    auto file = ResolveServerPath(data.filesRoot, path);
    std::error_code ec;
    // The error_code overload does not throw; an error reads as false, so a missing entry or a
    // folder gets kNotFound as well.
    if (!file || !fs::is_regular_file(*file, ec)) return StatusFrame("KR00", kNotFound);
    const int64_t stamp = FileStamp(*file);
    // Equal stamps answer without reading the file at all.
    if (clientStamp != 0 && clientStamp == stamp) return StatusFrame("KR00", kUpToDate);
    auto content = ReadWhole(*file);
    if (!content) return StatusFrame("KR00", kNotFound);

    // Content reply: header, the file's stamp, an i32 zero, then the raw bytes with no count of
    // their own; the frame length bounds them.
    TFrameWriter w = ReplyHeader("KR00", kContent);
    w.I64(stamp);
    w.I32(0);
    w.Bytes(*content);
    return w.Finish();
}

// Body: one counted text path. A body that fails to decode or a path that is not a folder gets
// status -1 with zero folder and file counts.
std::vector<uint8_t> AnswerFolderListing(const TRecordedRequest& req, const TServerData& data) {
    TFrameReader body(req.body);
    const std::string path = body.CountedText();
    std::optional<fs::path> folder;
    std::error_code ec;
    if (body.Ok()) folder = ResolveServerPath(data.filesRoot, WithoutKindPrefix(path));
    if (!folder || !fs::is_directory(*folder, ec)) {
        TFrameWriter w = ReplyHeader("KR00", -1);
        w.I32(0);
        w.I32(0);
        return w.Finish();
    }

    std::vector<std::string> dirs, files;
    // Iteration stops at the first error, keeping the entries seen so far. Symlinks are skipped
    // before the type checks, so linked folders and files never appear.
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_symlink(ec)) continue;
        const std::string name = it->path().filename().string();
        if (it->is_directory(ec))
            dirs.push_back(name);
        else if (it->is_regular_file(ec))
            files.push_back(name);
    }
    // Sorted by name so the listing does not depend on the order the directory returns entries in.
    std::ranges::sort(dirs);
    std::ranges::sort(files);

    TFrameWriter w = ReplyHeader("KR00", 0);
    w.I32(static_cast<int32_t>(dirs.size()));
    w.I32(static_cast<int32_t>(files.size()));
    for (const std::string& d : dirs) w.CountedText(d);
    for (const std::string& f : files) {
        // A file that cannot be read is listed with size 0 and no bytes instead of being left out.
        const std::string content = ReadWhole(*folder / f).value_or(std::string());
        w.CountedText(f);
        // The size tells the reader where the content ends and the next counted name begins.
        w.I32(static_cast<int32_t>(content.size()));
        w.Bytes(content);  // no pad after the content
    }
    return w.Finish();
}

}  // namespace krv::test
