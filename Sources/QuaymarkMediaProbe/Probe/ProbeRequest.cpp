#include "ProbeRequest.hpp"

#include "JsonText.hpp"
#include "ProbeText.hpp"

namespace quaymark::probe {

ProbeRequest parseRequest(std::string_view line)
{
    if (!isValidUtf8(line))
        return {};
    const std::vector<std::string> fields = splitOnSpace(trimmedWhitespace(line));
    if (fields.size() < 3 || fields[0] != playbackModeWord)
        return {};
    return ProbeRequest{PlaybackModeRequest{fields[1], fields[2]}};
}

std::optional<std::string> targetBundleIdentifier(const std::string& target)
{
    if (!target.starts_with(systemPlayerPrefix) || target.size() == systemPlayerPrefix.size())
        return std::nullopt;
    return target.substr(systemPlayerPrefix.size());
}

} // namespace quaymark::probe
