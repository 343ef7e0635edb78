#include "Services/AppUninstall/Scan/AppUninstallNameVariants.hpp"

#include "Models/StandardizedPath.hpp"

#include <QFileInfo>

namespace quaymark {

namespace {

void acceptNameVariant(QStringList& list, QString candidate)
{
    candidate.remove(QStringLiteral(".app"), Qt::CaseInsensitive);
    candidate = candidate.trimmed();
    if (candidate.size() < 2 || candidate.contains(QLatin1Char('/')) || list.contains(candidate))
        return;
    list.append(candidate);
}

QString withSpaces(QString text, const QString& replacement)
{
    return text.replace(QLatin1Char(' '), replacement);
}

} // namespace

const QStringList& AppUninstallNameVariants::channelWords()
{
    static const QStringList words{
        QStringLiteral("Nightly"), QStringLiteral("Beta"),    QStringLiteral("Alpha"),   QStringLiteral("Dev"),
        QStringLiteral("Canary"),  QStringLiteral("Preview"), QStringLiteral("Insider"), QStringLiteral("Edge"),
        QStringLiteral("Stable"),  QStringLiteral("Release"), QStringLiteral("RC"),      QStringLiteral("LTS"),
        QStringLiteral("Developer Edition"), QStringLiteral("Technology Preview"),
    };
    return words;
}

QStringList AppUninstallNameVariants::make(const AppUninstallTarget& target)
{
    QStringList list;
    acceptNameVariant(list, target.name);
    const QString fileName = QFileInfo(standardizedPath(target.appURL)).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    acceptNameVariant(list, dot > 0 ? fileName.left(dot) : fileName);
    if (target.executableName)
        acceptNameVariant(list, *target.executableName);
    if (target.startupWMClass)
        acceptNameVariant(list, *target.startupWMClass);

    const QStringList bases = list;
    for (const QString& base : bases) {
        acceptNameVariant(list, withSpaces(base, QString()));
        acceptNameVariant(list, withSpaces(base, QStringLiteral("_")));
        acceptNameVariant(list, withSpaces(base, QStringLiteral("-")));
        acceptNameVariant(list, base.toLower());
        acceptNameVariant(list, withSpaces(base, QString()).toLower());
        acceptNameVariant(list, withSpaces(base, QStringLiteral("-")).toLower());
        acceptNameVariant(list, withSpaces(base, QStringLiteral("_")).toLower());
    }

    const QStringList written = list;
    for (const QString& entry : written) {
        for (const QString& word : channelWords()) {
            const QString ending = QLatin1Char(' ') + word;
            if (entry.endsWith(ending, Qt::CaseInsensitive))
                acceptNameVariant(list, entry.left(entry.size() - ending.size()));
        }
    }

    QStringList result;
    for (const QString& entry : std::as_const(list)) {
        if (entry.size() > 1)
            result.append(entry);
    }
    return result;
}

} // namespace quaymark
