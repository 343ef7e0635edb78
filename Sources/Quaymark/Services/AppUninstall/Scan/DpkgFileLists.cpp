#include "Services/AppUninstall/Scan/DpkgFileLists.hpp"

#include <QDir>
#include <QFile>

namespace quaymark {

bool DpkgFileLists::holdsPath(const QByteArray& listContents, const QByteArray& path)
{
    if (path.isEmpty())
        return false;
    qsizetype start = 0;
    while (start <= listContents.size()) {
        qsizetype end = listContents.indexOf('\n', start);
        if (end < 0)
            end = listContents.size();
        if (end - start == path.size() && listContents.sliced(start, end - start) == path)
            return true;
        start = end + 1;
    }
    return false;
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
    const QByteArray wanted = QFile::encodeName(path);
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
