// Feeds arbitrary bytes to every reader of server replies and notification streams.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KRVComm.h"
#include "RegionWorker.h"
#include "ReplyReaders.h"
#include "Wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no selector byte to read.
    if (size == 0) return 0;
    // which % 6 picks one of six readers. Its top bit (0x80) is passed as the flag to the readers
    // that take one.
    const uint8_t which = data[0];
    krv::TMemStream r(std::vector<uint8_t>(data + 1, data + size));
    switch (which % 6) {
        case 0: {
            krv::TMemStream sr;
            int64_t stamp = 0;
            std::vector<int32_t> auth;
            krv::ParseDownloadReply(r, sr, stamp, (which & 0x80) != 0, &auth);
            break;
        }
        case 1: {
            std::vector<std::string> dirs;
            std::vector<krv::TServerFile> files;
            krv::ParseServerDirReply(r, dirs, files);
            break;
        }
        case 2: {
            // The history reader gets three tags to fill from the reply.
            std::vector<krv::THistTag> tags(3);
            krv::ParseHistReply(r, tags);
            break;
        }
        case 3: {
            std::vector<std::string> lines;
            krv::ParseTableReply(r, lines, (which & 0x80) != 0);
            break;
        }
        case 4: {
            krv::TKRVComm comm;
            // Tags are registered before DoParse so the stream is parsed against a non-empty tag
            // list.
            for (const char* k : {"[!A]", "[!B]", "[!C]", "[!D]"}) comm.DoRegTag(k);
            comm.DoParse(r);
            break;
        }
        default: {
            std::atomic<bool> alarm{false};
            krv::TRegionFrameCutter cutter;
            cutter.Feed(r.Data(), r.Size(), alarm);
            // The cutter was fed the same bytes, so the position is reset and the string readers
            // start again from the first byte.
            r.SetPosition(0);
            // The loop stops once the input is used up or a read ran past its end. Each pass reads
            // a narrow string and then a wide one.
            while (r.Remaining() > 0 && !r.Overrun()) {
                krv::ReadStr(r, -1, (which & 0x80) != 0);
                krv::ReadWStr(r, -1);
            }
            break;
        }
    }
    return 0;
}
