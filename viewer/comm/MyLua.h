#pragma once

namespace krv {

// Lua interpreter of one client (being written).
class TMyLua {};

}  // namespace krv
