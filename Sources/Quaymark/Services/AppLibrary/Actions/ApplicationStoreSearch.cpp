#include "Services/AppLibrary/Actions/ApplicationStoreSearch.hpp"

namespace quaymark::ApplicationStoreSearch {

std::optional<QUrl> appStoreSearchURL(const QString& query)
{
    // The URL query set without "&", "+", "=" and "?": unreserved characters and these.
    static const QByteArray kept = QByteArrayLiteral("!$'()*,;:@/");
    const QByteArray encoded = QUrl::toPercentEncoding(query, kept);
    const QUrl url(QStringLiteral("macappstore:") + storeSearchHost + QStringLiteral("/WebObjects/MZSearch.woa/wa/search?q=") +
                       QString::fromLatin1(encoded),
                   QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

ProcessRequest softwareCentreRequest(const QString& program, const QString& query)
{
    ProcessRequest request;
    request.program = program;
    request.arguments = {QStringLiteral("--search"), query};
    return request;
}

const QList<SoftwareCentre>& softwareCentres()
{
    static const QList<SoftwareCentre> centres = {
        {softwareCentreIdentifier, softwareCentreProgram, QStringLiteral("GNOME Software")},
        {QStringLiteral("org.kde.discover"), QStringLiteral("plasma-discover"), QStringLiteral("Discover")},
    };
    return centres;
}

std::optional<FoundSoftwareCentre> findSoftwareCentre(const std::function<bool(const QString& identifier)>& entryInstalled)
{
    for (const SoftwareCentre& centre : softwareCentres()) {
        if (!entryInstalled || !entryInstalled(centre.identifier))
            continue;
        const QString path = ProcessRunner::resolveProgram(centre.program);
        if (!path.isEmpty())
            return FoundSoftwareCentre{path, centre.name};
    }
    return std::nullopt;
}

bool startSoftwareCentreSearch(const QString& program, const QString& query)
{
    return !program.isEmpty() && ProcessRunner::startDetached(softwareCentreRequest(program, query)).has_value();
}

} // namespace quaymark::ApplicationStoreSearch
