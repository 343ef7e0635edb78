#pragma once

namespace quaymark {

// Connection state shown by the panel row of the Shadowrocket VPN client.
struct ShadowrocketInfo {
    bool isConnected = false;

    bool operator==(const ShadowrocketInfo&) const = default;
};

} // namespace quaymark
