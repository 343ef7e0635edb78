#pragma once

#include "Foundation/ResourceLocator.hpp"

#include <QFileInfo>
#include <QString>
#include <QUrl>

namespace quaymark {

// The program has no web site: its help and privacy pages are installed with its resources and
// opened from this computer.
namespace InstalledPages {

// An installed page with a fragment, as a file URL; empty when the resources lack it.
inline QUrl page(const QString& relativePath, const QString& fragment = {})
{
    const QString path = ResourceLocator::resourcePath(relativePath);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QUrl url = QUrl::fromLocalFile(path);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url;
}

// The help page's questions and answers.
inline QUrl help() { return page(QStringLiteral("Help/help.html"), QStringLiteral("faq")); }

// Whether something can stand behind an address: a file of this computer that is there, or a web
// address whose host is no reserved example, test or invalid name (which can never resolve).
inline bool hasSomethingBehind(const QUrl& url)
{
    if (!url.isValid())
        return false;
    if (url.isLocalFile())
        return QFileInfo(url.toLocalFile()).isFile();
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    for (const char* reserved : {"example", "invalid", "test", "localhost"})
        if (host == QLatin1String(reserved) || host.endsWith(u'.' + QLatin1String(reserved)))
            return false;
    return true;
}

} // namespace InstalledPages
} // namespace quaymark
