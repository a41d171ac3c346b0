#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ScreenPage.h"

namespace krv {

// One text that loading the page would register with the server client.
struct TRegistration {
    size_t object = 0;  // index of the object in the page
    std::string use;    // what the text is for ("line condition 2", "write target", ...)
    std::string text;
    bool tag = false;  // registered as a tag key (the write target), not as an expression
};

// The texts in the order in which the screen's load registers them.
std::vector<TRegistration> RegistrationsOf(const TScreenPage& page);

}  // namespace krv
