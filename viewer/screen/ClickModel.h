#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "ChartModel.h"
#include "DrawObject.h"
#include "WriteValue.h"

namespace krv {

// Message of the confirmation overlay when the event gives none.
inline constexpr const char* kAskWriteText = "データの書き込みを行いますか？";

// The overlay a click asks the control to show.
enum class TOverlay : uint8_t { None, Confirm, Number, Text };

// What happened to a write.
enum class TWriteOutcome : uint8_t {
    None,    // nothing to send (no subscription, no value, no type)
    Queued,  // handed to the process's write sender, which reports its end
    Failed,  // refused before it could leave: error says so
};

// Identifies the click an overlay answers; an answer for any other click reaches nothing.
struct TClickTicket {
    uint64_t generation = 0;
    uint64_t serial = 0;
    bool operator==(const TClickTicket&) const = default;
};

// The outcome of a click or of an overlay's answer, for the control to carry out.
struct TClickAction {
    // Show this overlay and hand its answer with ticket to TClickModel::Answer.
    TOverlay overlay = TOverlay::None;
    std::string title;
    std::string message;    // confirmation
    double min = kNoLimit;  // number entry
    double max = kNoLimit;
    int32_t digits = 0;
    TClickTicket ticket;

    TWriteOutcome write = TWriteOutcome::None;
    // gJumpNotify was called: the control may hold another screen now.
    bool jumped = false;
    // Show as a modal message with one OK button ("Jump to ..." without gJumpNotify).
    std::string jumpMessage;
    // Show as an error message (a failed write, a refused number, a failed jump).
    std::string error;
};

// Clicks on a graphic screen without any widget: the clicked event, authority, the
// overlay to ask, the write and the jump. Works on the control's model; never throws.
class TClickModel {
public:
    // sender: what gJumpNotify is told the jump comes from (the control).
    TClickModel(TChartModel& model, const void* sender) : fModel(model), fSender(sender) {}

    // A release over the objects whose hit regions hold the pointer, topmost first. An
    // object its display alternates hide (or a group above it) lets the click through.
    TClickAction Click(std::span<TJDrawObject1* const> candidates);
    // A release over this object (null: none).
    TClickAction Click(TJDrawObject1* hit);
    // The overlay's answer: result 1 (OK, Enter) writes and then jumps, anything else does
    // nothing. An answer to an older click, or after Clear or a load, does nothing.
    TClickAction Answer(const TClickTicket& ticket, int result, const TWriteValue& value);

    // The write of sel's event with value from an overlay; error says why it failed.
    TWriteOutcome ProcWrite(TJDrawObject1& sel, const TWriteValue& value, std::string& error);
    // The jump of sel's event; the last step of a click since the screen may be replaced.
    void ProcJump(TJDrawObject1* sel, TClickAction& action);

private:
    struct TPending {
        TClickTicket ticket;
        TJDrawObject1* object = nullptr;
        double min = kNoLimit;
        double max = kNoLimit;
        int32_t digits = 0;
    };

    TClickAction Handle(TJDrawObject1& clicked);
    TJDrawObject1* EventObject(TJDrawObject1& hit) const;
    bool Shown(const TJDrawObject1& o) const;
    // The value text of expression idx when idx >= 0, else text.
    std::string TextOf(int32_t idx, const std::string& text);
    // The number of expression idx, kNoLimit when text is empty.
    double LimitOf(int32_t idx, const std::string& text);

    TChartModel& fModel;
    const void* fSender;
    TPending fPending;
    uint64_t fSerial = 0;
};

}  // namespace krv
