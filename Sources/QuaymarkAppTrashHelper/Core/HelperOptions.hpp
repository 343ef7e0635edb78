#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <vector>

namespace quaymark::helper {

// Where the helper listens, whom it serves, below which folder it works and which bus polkit
// answers on. Run as root it takes none of these from its command line: systemd's socket, the
// installed program, "/" and the system bus. Run as any other user (tests) they are arguments.
struct HelperOptions {
    // The main program as installed by scripts/install-helper.
    static constexpr const char* installedClientProgram = "/usr/local/bin/Quaymark";

    std::string socketPath; // empty: the socket systemd passed
    std::string clientProgram = installedClientProgram;
    std::string rootFolder = "/";
    std::string busAddress; // empty: the system bus
    std::chrono::milliseconds idleTimeout{5000}; // see HelperListenerLimits
    bool asRoot = true;

    // [--socket PATH] --client PATH --root PATH [--bus ADDRESS] [--idle-timeout MS]; as root any
    // argument is refused.
    static std::expected<HelperOptions, std::string> parse(const std::vector<std::string>& arguments, bool runningAsRoot);
};

} // namespace quaymark::helper
