#include "HelperOptions.hpp"

namespace quaymark::helper {

std::expected<HelperOptions, std::string> HelperOptions::parse(const std::vector<std::string>& arguments, bool runningAsRoot)
{
    HelperOptions options;
    options.asRoot = runningAsRoot;
    if (runningAsRoot) {
        if (!arguments.empty())
            return std::unexpected(std::string("run as root the helper takes no arguments"));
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
        else
            return std::unexpected("unknown argument " + name);
    }
    if (options.clientProgram.empty() || options.rootFolder.empty())
        return std::unexpected(std::string("run as a user the helper needs --client and --root"));
    return options;
}

} // namespace quaymark::helper
