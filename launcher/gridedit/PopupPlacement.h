#pragma once

namespace krv {

// Most rows a drop-down list shows at once, and the item height it is laid out for.
inline constexpr int kPopListMaxRows = 11;
inline constexpr int kPopListItemHeight = 11;

// Height of a drop-down list: one row more than it has items (room to see the end), at most
// kPopListMaxRows rows.
int PopListHeight(int itemHeight, int count);

// Top of a popup dropped from an editor whose top is editorTop: below the editor, or above
// it when the screen (whose bottom edge is screenBottom, exclusive) has no room below.
int PopupTop(int editorTop, int editorHeight, int popupHeight, int screenBottom);

// Auto-repeat of the held navigation and spin buttons.
inline constexpr int kRepeatFirstDelayMs = 500;
inline constexpr int kRepeatIntervalMs = 100;

}  // namespace krv
