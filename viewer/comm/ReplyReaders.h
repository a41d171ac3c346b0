#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MemStream.h"

namespace krv {

struct TServerFile;
struct THistTag;

// Readers of complete reply frames (length at offset 0; bytes behind the frame are
// ignored). Every count and length is checked against the bytes that remain: a reply
// that lies keeps what could be read and stops.

// Download reply: the status mapped to a download status; content appended to sr and
// the stamp stored only on success.
int ParseDownloadReply(TMemStream& r, TMemStream& sr, int64_t& iDate, bool withAuth,
                       std::vector<int32_t>* pAuth);
// Folder listing: the reply's result.
int ParseServerDirReply(TMemStream& r, std::vector<std::string>& slDir,
                        std::vector<TServerFile>& slFile);
void ParseHistReply(TMemStream& r, std::vector<THistTag>& tags);
// Table reply: one line per row, every cell followed by a tab. False for a refused or
// malformed reply.
bool ParseTableReply(TMemStream& r, std::vector<std::string>& sl, bool browse);

}  // namespace krv
