#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quaymark::helper {

// Where the helper listens, whom it serves, below which folder it works and which bus polkit
// answers on. Run as root it takes none of these from its command line: systemd's socket, the
// installed program, "/" and the system bus. Run as any other user (tests) they are arguments.
struct HelperOptions {
    // The main program as scripts/install-helper installs it, served by a helper that does not
    // stand in an installation's libexec/quaymark folder (a build folder's).
    static constexpr const char* installedClientProgram = "/usr/local/bin/Quaymark";

    std::string socketPath; // empty: the socket systemd passed
    std::string clientProgram = installedClientProgram;
    std::string rootFolder = "/";
    std::string busAddress; // empty: the system bus
    // Where staged moves are written down; as root systemd's StateDirectory= (its STATE_DIRECTORY)
    // or defaultStateFolder; as a user none unless given.
    std::string stateFolder;
    static constexpr const char* defaultStateFolder = "/var/lib/quaymark-trash-helper";
    std::chrono::milliseconds idleTimeout{5000}; // see HelperListenerLimits
    double requestsPerSecond = 0; // 0: HelperListenerLimits' own
    bool asRoot = true;

    // The program a helper at this path serves as root: PREFIX/bin/Quaymark for a helper at
    // PREFIX/libexec/quaymark/NAME (the package's /usr, scripts/install-helper's /usr/local),
    // else installedClientProgram.
    static std::string clientProgramBeside(std::string_view helperPath);

    // [--socket PATH] --client PATH --root PATH [--bus ADDRESS] [--state PATH] [--idle-timeout MS] [--requests-per-second N]; as root any
    // argument is refused and the client is the one beside helperPath (the helper's own file).
    // `stateDirectory` is systemd's STATE_DIRECTORY (its first folder serves).
    static std::expected<HelperOptions, std::string> parse(const std::vector<std::string>& arguments, bool runningAsRoot,
                                                           std::string_view helperPath = {}, std::string_view stateDirectory = {});
};

} // namespace quaymark::helper
