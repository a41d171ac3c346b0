/*
 * Fixed texts of the login: printf formats for its failures, whose arguments must match the
 * specifiers in order and type, and status texts for the progress display.
 */
#pragma once

namespace krv {

// Texts the login shows.
inline constexpr const char* kMsgLoginIncorrect = "ProjectID/UserID/Passwrd Incorrect errcode =%d";
inline constexpr const char* kMsgProjectIdIncorrect = "ProjectID Incorrect >>%s<<";
inline constexpr const char* kMsgUpdateFailed = "Project update failed: %s";
inline constexpr const char* kMsgMenuEmpty = "Menu file \"%s\" holds no line";
// Takes the file path, the line number as an int, and the line's text, in that order.
inline constexpr const char* kMsgMenuNoTab = "Menu file \"%s\", line %d has no tab: %s";
inline constexpr const char* kMsgStatusWaiting = "他のビューアの接続を待っています…";
inline constexpr const char* kMsgStatusDownloading = "プロジェクトを取得しています…";
inline constexpr const char* kMsgStatusUnpacking = "プロジェクトを展開しています…";
inline constexpr const char* kMsgStatusRegistering = "アラーム地域を登録しています…";

}  // namespace krv
