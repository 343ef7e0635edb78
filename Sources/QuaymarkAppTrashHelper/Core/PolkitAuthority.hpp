#pragma once

#include "AppTrashHelperConstants.hpp"
#include "HelperPeerAdmission.hpp"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace quaymark::helper {

// Asks polkit's authority whether a checked peer process may take an action, on the system bus
// (or, for tests, the bus at an address). The subject is the process by pid, start time and uid,
// which polkit checks against the live process, so a reused pid is not mistaken for the peer.
class PolkitAuthority {
public:
    // polkit lets an agent ask for the admin's password (auth_admin).
    static constexpr unsigned allowUserInteraction = 1;
    // Long enough for a person to answer a password prompt; the check runs on the peer's own
    // connection, so only that peer waits.
    static constexpr std::chrono::milliseconds defaultTimeout = AppTrashHelperConstants::administratorAnswerTimeout;

    // An empty address means the system bus.
    explicit PolkitAuthority(std::string busAddress = {}, std::chrono::milliseconds timeout = defaultTimeout);

    // True only when polkit answered that the subject is authorised; an error, no polkit, a
    // time-out or a refusal are all false.
    // `details` go with the question (polkit puts them into the action's message as $(key)).
    bool isAuthorized(const HelperPeer& peer, const std::string& action,
                      const std::vector<std::pair<std::string, std::string>>& details = {}) const;

private:
    std::string m_busAddress;
    std::chrono::milliseconds m_timeout;
};

} // namespace quaymark::helper
