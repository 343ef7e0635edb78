#include "HelperInstallationIdentity.hpp"

namespace quaymark::helper {

std::optional<std::string> HelperInstallationIdentity::prefix(std::string_view executablePath)
{
    if (executablePath.empty() || executablePath.front() != '/')
        return std::nullopt;
    const std::size_t nameStart = executablePath.rfind('/');
    const std::string_view folder = executablePath.substr(0, nameStart);
    if (nameStart + 1 >= executablePath.size())
        return std::nullopt;
    const std::size_t folderStart = folder.rfind('/');
    if (folderStart != std::string_view::npos && folder.substr(folderStart + 1) == "bin")
        return std::string(folder.substr(0, folderStart).empty() ? "/" : folder.substr(0, folderStart));
    const std::size_t libexec = executablePath.rfind("/libexec/");
    if (libexec != std::string_view::npos)
        return std::string(libexec == 0 ? std::string_view("/") : executablePath.substr(0, libexec));
    return std::nullopt;
}

std::optional<AppTrashHelperCertificate> HelperInstallationIdentity::certificate(uid_t owner, std::string_view executablePath)
{
    const auto installed = prefix(executablePath);
    if (!installed)
        return std::nullopt;
    const std::string text = "owner=" + std::to_string(owner) + "\nprefix=" + *installed;
    return AppTrashHelperCertificate(text.begin(), text.end());
}

} // namespace quaymark::helper
