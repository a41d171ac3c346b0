/*
 * Decodes the server's binary replies into the caller's containers. Each reader first cuts the
 * stream to the length FrameComplete reports, then reads header fields from a fixed offset with
 * the wire readers. Overrun is checked after reads, so a short or malformed reply stops the
 * reading. The listing, history and table readers keep whatever was read before that point.
 */
#include "ReplyReaders.h"

#include <algorithm>

#include "DateTime.h"
#include "DebugLog.h"
#include "FileCache.h"
#include "Globals.h"
#include "KRVComm.h"
#include "Wire.h"

namespace krv {

namespace {

// The reply cut to its own frame, positioned at offset.
void CutToFrame(TMemStream& r, size_t offset) {
    size_t frameLen = 0;
    FrameComplete(r, frameLen);
    r.Resize(std::min(frameLen, r.Size()));
    r.SetPosition(offset);
}

// A count from a reply: negative counts are empty.
size_t CountOf(int32_t v) {
    return v < 0 ? 0 : static_cast<size_t>(v);
}

// Download status codes: 2 is new content, 1 up to date, 0 refused, and any other value failed.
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

int ParseDownloadReply(TMemStream& r, TMemStream& sr, int64_t& iDate, bool withAuth,
                       std::vector<int32_t>* pAuth) {
    size_t frameLen = 0;
    FrameComplete(r, frameLen);
    r.Resize(std::min(frameLen, r.Size()));  // bytes behind the frame are not part of it
    // 12 bytes hold the length word, the four-byte magic and the status.
    if (r.Size() < 12) return dsFailed;

    r.SetPosition(4);
    char magic[4];
    r.Read(magic, 4);
    const int32_t status = ReadInt32(r);
    // Only a KR01 reply, and only when the caller asks for it, carries a length-prefixed authority
    // text between the status and the content.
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
    // Any status other than content returns here, leaving sr and iDate untouched.
    if (result != dsContent) return result;
    const int64_t stamp = ReadInt64(r);
    // A 4-byte field after the stamp is read past unused.
    ReadInt32(r);
    if (r.Overrun()) return dsFailed;
    // The content is appended behind whatever sr already holds.
    sr.SetPosition(sr.Size());
    sr.Write(r.Data() + r.Position(), r.Remaining());
    iDate = stamp;
    return dsContent;
}

int ParseServerDirReply(TMemStream& r, std::vector<std::string>& slDir,
                        std::vector<TServerFile>& slFile) {
    slDir.clear();
    slFile.clear();
    CutToFrame(r, 8);
    // Header from offset 8: result, directory count, file count. The result is returned as read,
    // even when the listing is cut short.
    const int32_t result = ReadInt32(r);
    const size_t d = CountOf(ReadInt32(r));
    const size_t f = CountOf(ReadInt32(r));
    for (size_t i = 0; i < d && !r.Overrun(); ++i) {
        std::string name = ReadStr(r, -1, true);
        if (!r.Overrun()) slDir.push_back(std::move(name));
    }
    for (size_t i = 0; i < f && !r.Overrun(); ++i) {
        TServerFile file;
        file.name = ReadStr(r, -1, true);
        const int32_t size = ReadInt32(r);
        if (r.Overrun() || size < 0 || static_cast<size_t>(size) > r.Remaining()) break;
        // A file of size 0 keeps a null content.
        if (size > 0) {
            file.content = std::make_unique<TMemStream>();
            file.content->Write(r.Data() + r.Position(), static_cast<size_t>(size));
            file.content->SetPosition(0);
            r.Skip(static_cast<size_t>(size));
        }
        slFile.push_back(std::move(file));
    }
    if (r.Overrun()) DebugLog("folder listing reply is malformed; kept what was read");
    return result;
}

void ParseHistReply(TMemStream& r, std::vector<THistTag>& tags) {
    CutToFrame(r, 16);
    const size_t c = CountOf(ReadInt32(r));
    const int64_t base = ReadInt64(r);
    for (size_t i = 0; i < c && !r.Overrun(); ++i) {
        if (i >= tags.size()) {
            DebugLog("history reply has %zu results for %zu tags", c, tags.size());
            break;
        }
        const size_t m = CountOf(ReadInt32(r));
        // Per tag: m one-byte type codes padded by PadOf(m), then m items, each a 4-byte seconds
        // offset from base followed by its value.
        if (r.Overrun() || m > r.Remaining()) break;
        std::vector<uint8_t> codes(m);
        r.Read(codes.data(), m);
        r.Skip(PadOf(m));
        auto list = std::make_unique<THistList>();
        for (size_t k = 0; k < m; ++k) {
            THistItem item;
            const int32_t offset = ReadInt32(r);
            int64_t at = 0;
            // Only a base within 2^31 seconds of the int64 limits can overflow; in that case the
            // offset is added as days to the converted base instead.
            item.fDt = __builtin_add_overflow(base, offset, &at)
                           ? UnixToDateTime(base) + offset / 86400.0  // far outside any real time
                           : UnixToDateTime(at);
            item.fiTy = codes[k];
            // A code up to kCodeMaxText is a text of that many bytes. kCodeDouble and kCodeInt32
            // are numbers, and any other code carries no value.
            if (codes[k] <= kCodeMaxText) {
                item.fStr = ReadStr(r, codes[k], true);
            } else if (codes[k] == kCodeDouble) {
                item.fdbl = ReadDouble(r);
            } else if (codes[k] == kCodeInt32) {
                item.fdbl = ReadInt32(r);
            }
            if (r.Overrun()) break;
            list->push_back(std::move(item));
        }
        // A list cut short by an overrun still replaces the tag's history.
        tags[i].hist = std::move(list);
    }
    if (r.Overrun()) DebugLog("history reply is malformed; kept what was read");
}

bool ParseTableReply(TMemStream& r, std::vector<std::string>& sl, bool browse) {
    sl.clear();
    CutToFrame(r, 12);
    const int32_t rows = ReadInt32(r);
    const int32_t cols = ReadInt32(r);
    // In browse mode, rows -99 with cols -1 means the login was refused.
    if (browse && rows == -99 && cols == -1) {
        gLastError.Set("user/password incorrect");
        return false;
    }
    // No rows or columns is an empty table: the result is true unless the header itself was cut
    // off.
    if (r.Overrun() || rows <= 0 || cols <= 0) return !r.Overrun();
    const uint64_t cells = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
    // Every cell has one length byte, so more cells than remaining bytes cannot fit.
    if (cells > r.Remaining()) {
        DebugLog("table reply: %d x %d cells overrun the reply", rows, cols);
        return false;
    }
    std::vector<uint8_t> lengths(cells);
    r.Read(lengths.data(), cells);
    size_t k = 0;
    for (int32_t row = 0; row < rows; ++row) {
        std::string line;
        for (int32_t col = 0; col < cols; ++col) {
            line += ReadStr(r, lengths[k++], true);
            // Every cell ends with a tab, the last one too: cells a and b give a, tab, b, tab.
            line += '\t';
        }
        // A row cut short is dropped, and sl keeps the complete rows before it.
        if (r.Overrun()) {
            DebugLog("table reply is malformed; kept %zu rows", sl.size());
            return false;
        }
        sl.push_back(std::move(line));
    }
    return true;
}

}  // namespace krv
