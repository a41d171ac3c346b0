#include "WriteReport.h"

namespace krv {

std::string WriteFailureText(const std::string& targets, const std::string& why) {
    std::string s = "The value could not be written to " + targets;
    if (!why.empty()) s += ": " + why;
    return s;
}

std::string WriteReportText(const TWriteReport& r) {
    switch (r.end) {
        case TWriteEnd::Answered:
            return {};
        case TWriteEnd::NoReply:
            // Not a failure: an operator who wrote again could undo what the server still does.
            return "No reply came to the write to " + r.targets + "; it may still be carried out";
        case TWriteEnd::Failed:
            break;
    }
    return WriteFailureText(r.targets, r.why);
}

}  // namespace krv
