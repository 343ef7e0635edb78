#include "HelperOptions.hpp"

#include <algorithm>
#include <charconv>

namespace quaymark::helper {

std::string HelperOptions::clientProgramBeside(std::string_view helperPath)
{
    constexpr std::string_view folder = "/libexec/quaymark/";
    const std::size_t at = helperPath.rfind(folder);
    if (helperPath.empty() || helperPath.front() != '/' || at == std::string_view::npos)
        return installedClientProgram;
    const std::string_view name = helperPath.substr(at + folder.size());
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
        return installedClientProgram;
    return std::string(helperPath.substr(0, at)) + "/bin/Quaymark";
}

std::expected<HelperOptions, std::string> HelperOptions::parse(const std::vector<std::string>& arguments, bool runningAsRoot,
                                                               std::string_view helperPath, std::string_view stateDirectory)
{
    HelperOptions options;
    options.asRoot = runningAsRoot;
    if (runningAsRoot) {
        if (!arguments.empty())
            return std::unexpected(std::string("run as root the helper takes no arguments"));
        options.clientProgram = clientProgramBeside(helperPath);
        const std::string_view first = stateDirectory.substr(0, std::min(stateDirectory.find(':'), stateDirectory.size()));
        options.stateFolder = first.starts_with('/') ? std::string(first) : std::string(defaultStateFolder);
        return options;
    }
    options.clientProgram.clear();
    options.rootFolder.clear();
    for (std::size_t index = 0; index < arguments.size(); index += 2) {
        const std::string& name = arguments[index];
        if (index + 1 >= arguments.size())
            return std::unexpected("no value after " + name);
        const std::string& value = arguments[index + 1];
        if (name == "--socket")
            options.socketPath = value;
        else if (name == "--client")
            options.clientProgram = value;
        else if (name == "--root")
            options.rootFolder = value;
        else if (name == "--bus")
            options.busAddress = value;
        else if (name == "--state")
            options.stateFolder = value;
        else if (name == "--idle-timeout") {
            long long milliseconds = 0;
            const auto parsed = std::from_chars(value.data(), value.data() + value.size(), milliseconds);
            if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() || milliseconds <= 0 || milliseconds > 3'600'000)
                return std::unexpected("not a time-out in milliseconds: " + value);
            options.idleTimeout = std::chrono::milliseconds(milliseconds);
        }
        else if (name == "--requests-per-second") {
            long long rate = 0;
            const auto parsed = std::from_chars(value.data(), value.data() + value.size(), rate);
            if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() || rate <= 0 || rate > 1'000'000'000)
                return std::unexpected("not a number of requests a second: " + value);
            options.requestsPerSecond = static_cast<double>(rate);
        }
        else
            return std::unexpected("unknown argument " + name);
    }
    if (options.clientProgram.empty() || options.rootFolder.empty())
        return std::unexpected(std::string("run as a user the helper needs --client and --root"));
    return options;
}

} // namespace quaymark::helper
