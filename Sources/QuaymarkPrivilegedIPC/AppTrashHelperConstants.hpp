#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The names both the program and its root Trash helper agree on.
namespace quaymark::AppTrashHelperConstants {

inline constexpr std::string_view appBundleIdentifier = "com.quaymark.Quaymark";
inline constexpr std::string_view helperBundleIdentifier = "com.quaymark.Quaymark.AppTrashHelper";
// The helper's systemd unit takes the place of a launch daemon's property list.
inline constexpr std::string_view launchDaemonPlistName = "com.quaymark.Quaymark.AppTrashHelper.plist";
inline constexpr std::string_view machServiceName = helperBundleIdentifier;
// The sequential-packet socket systemd listens on for the helper.
inline constexpr std::string_view socketPath = "/run/quaymark/app-trash-helper.socket";
// The polkit action a request outside the requester's home needs.
inline constexpr std::string_view polkitActionIdentifier = "com.quaymark.Quaymark.trash-system-item";
// How long the helper waits for the administrator's answer to that action (a password prompt)
// before it takes it as a no; a request that may need one is waited for this much longer.
inline constexpr std::chrono::milliseconds administratorAnswerTimeout{60'000};
// With every place for such a wait taken, how long a request waits its turn for one before the
// administrator is asked; a request that may need an answer is waited for this much longer too.
inline constexpr std::chrono::milliseconds administratorTurnWait{30'000};
inline constexpr std::uint32_t protocolVersion = 1;

// Bounds of the wire, in bytes: one message is one SOCK_SEQPACKET record of at most
// kMaxMessageBytes; a path (PATH_MAX without its NUL) and a display text within it.
inline constexpr std::size_t kMaxMessageBytes = 8192;
inline constexpr std::size_t kMaxPathBytes = 4095;
inline constexpr std::size_t kMaxDisplayTextBytes = 2048;

} // namespace quaymark::AppTrashHelperConstants
