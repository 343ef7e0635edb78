#include "Services/AppUninstall/Scan/DpkgFileLists.hpp"

#include "DpkgFileListIndex.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace quaymark {

bool DpkgFileLists::holdsPath(const QByteArray& listContents, const QByteArray& path)
{
    // The helper's reader of these lists reads their lines; one rule for both programs.
    if (path.isEmpty())
        return false;
    const std::string_view wanted(path.constData(), size_t(path.size()));
    const std::vector<std::string> paths =
        DpkgFileListIndex::parseList(std::string_view(listContents.constData(), size_t(listContents.size())));
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& listed) { return listed == wanted; });
}

QString DpkgFileLists::packageOfListName(const QString& fileName)
{
    static const QString suffix = QStringLiteral(".list");
    if (!fileName.endsWith(suffix) || fileName.size() == suffix.size())
        return {};
    QString package = fileName.chopped(suffix.size());
    const qsizetype colon = package.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        package.truncate(colon);
    if (package.isEmpty() || package.contains(QLatin1Char('/')))
        return {};
    return package;
}

std::optional<QString> DpkgFileLists::owningPackage(const QString& infoFolder, const QString& path)
{
    const QStringList names = QDir(infoFolder).entryList({QStringLiteral("*.list")}, QDir::Files, QDir::Name);
    const QByteArray wanted = NativePath::toNative(path);
    int read = 0;
    for (const QString& name : names) {
        if (++read > maximumLists)
            break;
        const QString package = packageOfListName(name);
        if (package.isEmpty())
            continue;
        QFile list(infoFolder + QLatin1Char('/') + name);
        if (list.size() > maximumListBytes || !list.open(QIODevice::ReadOnly))
            continue;
        if (holdsPath(list.read(maximumListBytes), wanted))
            return package;
    }
    return std::nullopt;
}

} // namespace quaymark
