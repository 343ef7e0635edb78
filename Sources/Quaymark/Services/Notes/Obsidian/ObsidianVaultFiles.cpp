#include "Services/Notes/Obsidian/ObsidianVaultFiles.hpp"

#include "Models/Notes/NotionSidebarModels.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace quaymark {

namespace {

std::optional<QJsonObject> obsidianTopObject(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Spaces, tabs and the other horizontal space characters; never a line break.
bool isObsidianLineSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isObsidianLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString trimmedObsidianLine(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isObsidianLineSpace(line.at(start)))
        ++start;
    while (end > start && isObsidianLineSpace(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

} // namespace

std::optional<QString> ObsidianVaultFiles::chosenVault(const QByteArray& vaultList)
{
    const std::optional<QJsonObject> top = obsidianTopObject(vaultList);
    if (!top)
        return std::nullopt;
    const QJsonValue vaultsValue = top->value(QStringLiteral("vaults"));
    if (!vaultsValue.isObject())
        return std::nullopt;
    const QJsonObject vaults = vaultsValue.toObject();
    for (auto it = vaults.begin(); it != vaults.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
    }
    std::optional<QString> kept;
    bool keptOpen = false;
    double keptTime = 0;
    for (auto it = vaults.begin(); it != vaults.end(); ++it) {
        const QJsonObject vault = it.value().toObject();
        const QJsonValue path = vault.value(QStringLiteral("path"));
        if (vault.isEmpty() || !path.isString())
            continue;
        const QJsonValue openValue = vault.value(QStringLiteral("open"));
        const bool open = openValue.isBool() && openValue.toBool();
        const QJsonValue timeValue = vault.value(QStringLiteral("ts"));
        const double time = timeValue.isDouble() ? timeValue.toDouble() : 0;
        const bool ranksHigher = !kept || (open && !keptOpen) || (open == keptOpen && time > keptTime);
        if (ranksHigher) {
            kept = path.toString();
            keptOpen = open;
            keptTime = time;
        }
    }
    if (!kept || kept->isEmpty())
        return std::nullopt;
    QString folder = *kept;
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

QString ObsidianVaultFiles::fileSortOrder(const QByteArray& appSettings)
{
    if (const std::optional<QJsonObject> top = obsidianTopObject(appSettings)) {
        const QJsonValue order = top->value(QStringLiteral("fileSortOrder"));
        if (order.isString())
            return order.toString();
    }
    return QStringLiteral("alphabetical");
}

QJsonArray ObsidianVaultFiles::objectList(const QJsonValue& value)
{
    if (!value.isArray())
        return {};
    const QJsonArray list = value.toArray();
    for (const QJsonValue& item : list) {
        if (!item.isObject())
            return {};
    }
    return list;
}

QJsonArray ObsidianVaultFiles::bookmarkItems(const QByteArray& bookmarks)
{
    if (const std::optional<QJsonObject> top = obsidianTopObject(bookmarks))
        return objectList(top->value(QStringLiteral("items")));
    return {};
}

std::optional<QString> ObsidianVaultFiles::excerpt(const QByteArray& head, const QString& title)
{
    const QString text = QString::fromUtf8(head.left(excerptBytes));
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isObsidianLineBreak(text.at(i))) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.mid(start));

    qsizetype first = 0;
    if (lines.size() >= 2 && trimmedObsidianLine(lines.at(0)) == QLatin1String("---")) {
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (trimmedObsidianLine(lines.at(i)) == QLatin1String("---")) {
                first = i + 1;
                break;
            }
        }
    }
    QStringList kept;
    for (qsizetype i = first; i < lines.size(); ++i) {
        QString line = trimmedObsidianLine(lines.at(i));
        qsizetype marks = 0;
        while (marks < line.size() && line.at(marks) == u'#')
            ++marks;
        line = trimmedObsidianLine(line.mid(marks));
        if (!line.isEmpty() && line != title)
            kept.append(line);
    }
    const QString joined = kept.join(u'\n');
    if (joined.isEmpty())
        return std::nullopt;
    return NotesText::firstCharacters(joined, excerptCharacters);
}

} // namespace quaymark
