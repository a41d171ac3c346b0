/*
 * Splits a received request frame into magic, command, login texts and body, reading from offset 4
 * past the length field.
 */
#include "CommandCodes.h"
#include "Frame.h"
#include "RecordedRequest.h"

namespace krv::test {

TRecordedRequest ParseRequest(std::vector<uint8_t> frame) {
    TRecordedRequest req;
    req.raw = std::move(frame);
    TFrameReader r(req.raw, 4);
    req.magic = r.Text(4, false);
    req.command = static_cast<uint32_t>(r.I32());
    // The trend catalogue request has no login header, so everything after the command is body.
    if (req.command == kCmdTrendCatalogue) {
        // Bare frame: no login texts.
        req.body.assign(req.raw.begin() + static_cast<long>(r.Pos()), req.raw.end());
        return req;
    }
    const uint8_t nCustomer = r.U8();
    const uint8_t nProject = r.U8();
    const uint8_t nUser = r.U8();
    const uint8_t nPassword = r.U8();
    req.customer = r.Text(nCustomer, true);
    // The table query carries no project text whatever its count byte says.
    if (req.command != kCmdTable) req.project = r.Text(nProject, true);
    req.user = r.Text(nUser, true);
    req.password = r.Text(nPassword, true);
    // When a text ran past the frame, all four texts are cleared and body stays empty.
    req.headerOk = r.Ok();
    if (req.headerOk) {
        req.body.assign(req.raw.begin() + static_cast<long>(r.Pos()), req.raw.end());
    } else {
        req.customer.clear();
        req.project.clear();
        req.user.clear();
        req.password.clear();
    }
    return req;
}

}  // namespace krv::test
