/*
 * Turns the tag list into a subscribe request, starts and stops the connection worker, and applies
 * received live frames to the tags' cells. SetConnected(true) empties the receive buffer and
 * builds the request before it creates the worker, and SetConnected(false) destroys the worker
 * before the link state is reset. DoScan takes the complete length-prefixed frames out of frecv0
 * under fMutex and then, outside the lock, hands each to DoParse. InternalParseTag decodes one
 * value per entry into the cell of the tag whose index it names, and marks the cells it changes
 * dirty. frecv0, fLiveChecked, fResubscribe and fSubscribeReq are only touched under fMutex here.
 */
#include <vector>

#include "DebugLog.h"
#include "KRVComm.h"
#include "NumberText.h"
#include "RegionWorker.h"
#include "Wire.h"
#include "Worker.h"

namespace krv {

void TKRVComm::RebuildSubscription() {
    TMemStream req;
    if (SetCmdHeader(req, cmdSubscribe, "KR00")) {
        WriteInt32(req, static_cast<int32_t>(fTagList.size()));
        // One length byte per key, in list order. The keys themselves follow after padding, each
        // preceded by its list index, which is the index a live frame names to address the tag.
        for (const auto& t : fTagList) WriteByte(req, static_cast<uint8_t>(t->key.size()));
        WritePadToAlign(req);
        for (size_t i = 0; i < fTagList.size(); ++i) {
            WriteInt32(req, static_cast<int32_t>(i));
            WriteStr(req, fTagList[i]->key, false);
        }
        FinishFrame(req);
    }
    // The request is built outside the lock and only swapped in under fMutex, so a reader holding
    // the lock sees either the old request or the new one.
    std::lock_guard lock(fMutex);
    fSubscribeReq = std::move(req);
}

void TKRVComm::SetConnected(bool on) {
    if (on == fActive.load()) return;
    if (on) {
        // With no tags there is nothing to subscribe to, so fActive stays false and no worker is
        // started.
        if (fTagList.empty()) return;
        {
            std::lock_guard lock(fMutex);
            // Bytes left from an earlier connection are dropped before the new worker can append
            // to the buffer.
            frecv0.Clear();
            fLiveChecked = 0;
        }
        // fActive is set and the request is built before the worker exists.
        fActive = true;
        RebuildSubscription();
        const std::string host = ResolveHost("");
        fWorker00 = std::make_unique<TWorker>(*this, host, fNet, fSilenceMs, fReconnect, fPollMs);
        DebugLog("Woker Creata %p", static_cast<void*>(fWorker00.get()));
    } else {
        fActive = false;
        if (fWorker00) {
            DebugLog("Woker term1 %p", static_cast<void*>(fWorker00.get()));
            fWorker00.reset();  // stops and joins; the thread closes its own socket
            DebugLog("Woker term2");
        }
        fLinked = false;
        Clear();
    }
}

void TKRVComm::DoScan() {
    if (!fActive) return;
    if (!fLinked) {
        if (fDataChangeNotify) fDataChangeNotify(*this);
        return;
    }
    // Every complete frame is applied, oldest first: a frame left waiting would show
    // its values one tick late, and every extra frame a server pushes would add a tick.
    std::vector<TMemStream> frames;
    bool bad = false;
    {
        std::lock_guard lock(fMutex);
        size_t offset = 0;
        while (frecv0.Size() - offset >= 4) {
            const int32_t len = frecv0.PeekInt32At(offset);
            // A frame's length counts its own 4-byte field. At least 8 bytes are needed for the
            // length and the entry count. A length out of range means frame boundaries are lost,
            // so the whole buffer is dropped and a new subscription is asked for.
            if (len < 8 || len > kMaxLiveFrame) {
                bad = true;
                break;
            }
            // A partial frame stays in the buffer for a later scan. For example, 30 bytes holding
            // a 12-byte frame and the first 18 bytes of a 20-byte one yield one frame, and 18
            // bytes remain.
            if (frecv0.Size() - offset < static_cast<size_t>(len)) break;
            TMemStream f;
            f.Write(frecv0.Data() + offset, static_cast<size_t>(len));
            f.SetPosition(0);
            frames.push_back(std::move(f));
            offset += static_cast<size_t>(len);
        }
        if (bad) {
            DebugLog("DoScan: bad frame length %d; subscribing again", frecv0.PeekInt32At(offset));
            frecv0.Clear();
            fLiveChecked = 0;
            fResubscribe = true;
        } else {
            frecv0.RemoveFront(offset);
            // fLiveChecked is an offset into the buffer, so it moves back by the bytes removed and
            // stops at 0. For example, 20 with 12 removed becomes 8.
            fLiveChecked = fLiveChecked > offset ? fLiveChecked - offset : 0;
        }
    }
    // Frames are parsed after the lock is released. The notification runs only when at least one
    // frame arrived.
    if (frames.empty()) return;
    for (auto& f : frames) DoParse(f);
    if (fDataChangeNotify) fDataChangeNotify(*this);
}

bool TKRVComm::DoParse(TMemStream& mem) {
    if (fbRegion) {
        // In region mode only the 4-byte length is stripped and nothing is decoded.
        mem.RemoveFront(4);
        return false;
    }
    return InternalParseTag(mem);
}

bool TKRVComm::InternalParseTag(TMemStream& mem) {
    mem.SetPosition(0);
    const int32_t len = ReadInt32(mem);
    const int32_t n = ReadInt32(mem);
    DebugLog("DEBUG12016 DoParse si=%d nn=%d", len, n);
    // A frame with no entries (or a negative count) is reported as not parsed.
    if (n <= 0) return false;
    const auto count = static_cast<size_t>(n);
    // Here the code table alone would run past the frame's end, so the frame is left as it is,
    // with its position rewound to 0.
    if (count > mem.Remaining()) {
        DebugLog("DoParse: %d codes overrun the frame", n);
        mem.SetPosition(0);
        return true;
    }
    std::vector<uint8_t> codes(count);
    mem.Read(codes.data(), count);
    mem.Skip(PadOf(count));
    for (size_t k = 0; k < count && !mem.Overrun(); ++k) {
        const int32_t idx = ReadInt32(mem);
        if (mem.Overrun()) break;
        if (idx < 0 || static_cast<size_t>(idx) >= fTagList.size()) {
            DebugLog("DoParse: tag index %d is not registered; rest of frame skipped", idx);
            break;
        }
        TSVVal1& cell = fTagList[static_cast<size_t>(idx)]->cell;
        const uint8_t code = codes[k];
        // Codes up to kCodeMaxText are the byte length of a text value, padded to alignment on the
        // wire.
        if (code <= kCodeMaxText) {
            // Text longer than the rest of the frame means no later entry can be located, so
            // decoding ends.
            if (code > mem.Remaining()) {
                mem.Skip(code);
                break;
            }
            std::string text(reinterpret_cast<const char*>(mem.Data() + mem.Position()), code);
            mem.Skip(code);
            mem.Skip(PadOf(code));
            // The position has already moved past the text and its padding, so the next entry is
            // still read from the right place.
            if (!IsValidUtf8(text)) {
                DebugLog("DoParse: text of tag %d is not UTF-8; value skipped", idx);
                continue;
            }
            // A change of type marks the cell dirty even when the new text equals the old one.
            if (cell.fTy != tySTRING) cell.fbDirty = true;
            cell.fTy = tySTRING;
            if (text != cell.fstr || cell.fbDirty) {
                cell.fbDirty = true;
                double v = 0;
                // The cell's numeric value is the text parsed as a number, or 0.0 when it does not
                // parse.
                cell.fdbl = ParseNumber(text, v) ? v : 0.0;
                cell.fstr = std::move(text);
            }
        } else if (code == kCodeDouble) {
            const double v = ReadDouble(mem);
            if (mem.Overrun()) break;
            if (cell.fTy != tyDouble) cell.fbDirty = true;
            cell.fTy = tyDouble;
            // Written as !(==) so that a NaN, which equals nothing, counts as changed on every
            // frame.
            if (!(v == cell.fdbl) || cell.fbDirty) {
                cell.fbDirty = true;
                cell.fdbl = v;
                FormatFixedInto(cell.fstr, v, 2);
            }
        } else if (code == kCodeInt32) {
            // The 32-bit integer is widened to double; every int32 is exact in a double.
            const double v = ReadInt32(mem);
            if (mem.Overrun()) break;
            if (cell.fTy != tyInt) cell.fbDirty = true;
            cell.fTy = tyInt;
            if (!(v == cell.fdbl) || cell.fbDirty) {
                cell.fbDirty = true;
                cell.fdbl = v;
                FormatFixedInto(cell.fstr, v, 0);
            }
        } else if (code == kCodeNull || code == kCodeNoValue) {
            // Null and no-value cells carry no payload on the wire. They change only when the type
            // differs, and then their text is cleared and their number becomes kNoValue.
            const TSVType ty = code == kCodeNull ? tyNULL : tyNone;
            if (cell.fTy != ty) {
                cell.fbDirty = true;
                cell.fTy = ty;
                cell.fstr.clear();
                cell.fdbl = kNoValue;
            }
        } else {
            // Codes without a known size (251, 252 and unused ones): nothing after them
            // can be located.
            DebugLog("DoParse: value code %d; rest of frame skipped", code);
            break;
        }
    }
    // The bytes consumed are dropped and the position is left at the end, whether decoding
    // finished or stopped early.
    mem.RemoveFront(mem.Position());
    mem.SetPosition(mem.Size());
    return true;
}

}  // namespace krv
