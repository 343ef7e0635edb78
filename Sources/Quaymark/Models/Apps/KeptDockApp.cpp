#include "Models/Apps/KeptDockApp.hpp"

#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/StandardizedPath.hpp"

namespace quaymark {

QString KeptDockApp::appID() const
{
    if (bundleIdentifier && !bundleIdentifier->isEmpty())
        return QStringLiteral("bundle:") + *bundleIdentifier;
    return QStringLiteral("path:") + standardizedPath(bundleURLPath);
}

std::optional<KeptDockApp> KeptDockApp::from(const RunningAppInfo& app)
{
    if (!app.bundleURL)
        return std::nullopt;
    return KeptDockApp{app.name, app.bundleIdentifier, standardizedPath(*app.bundleURL)};
}

void KeptDockApp::encode(JsonObjectEncoder& e) const
{
    e.encode("name", name);
    e.encode("bundleIdentifier", bundleIdentifier);
    e.encode("bundleURLPath", bundleURLPath);
}

KeptDockApp KeptDockApp::decode(JsonObjectDecoder& d)
{
    return {d.decode<QString>("name"), d.decodeIfPresent<QString>("bundleIdentifier"), d.decode<QString>("bundleURLPath")};
}

} // namespace quaymark
