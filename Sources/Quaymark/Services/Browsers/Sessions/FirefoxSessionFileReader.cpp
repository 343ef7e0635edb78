#include "Services/Browsers/Sessions/FirefoxSessionFileReader.hpp"

#include "Foundation/JsonInputBounds.hpp"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <lz4.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace quaymark {

namespace {

constexpr QByteArrayView magic("mozLz40\0", 8);
constexpr qint64 headerBytes = 12;
// No LZ4 block gives more than 255 bytes for each of its own, beyond a last match.
constexpr qint64 blockExpansion = 255;
constexpr qint64 blockSlack = 64;

QString cappedText(const QJsonValue& value, qsizetype cap)
{
    const QString text = value.toString();
    return text.size() > cap ? QString() : text;
}

// A position counted from 1, as a position from 0; -1 when it is not a number in range.
qint64 fromOneBased(const QJsonValue& value)
{
    const double number = value.toDouble(0);
    return number >= 1 && number <= double(INT_MAX) ? qint64(number) - 1 : -1;
}

} // namespace

std::expected<QByteArray, BrowserSessionReadError> FirefoxSessionFileReader::decompress(QByteArrayView file)
{
    if (qint64(file.size()) > maximumFileBytes)
        return std::unexpected(BrowserSessionReadError::tooLarge);
    if (qint64(file.size()) < headerBytes || file.first(magic.size()) != magic)
        return std::unexpected(BrowserSessionReadError::unrecognised);
    quint32 stored = 0;
    std::memcpy(&stored, file.data() + magic.size(), sizeof stored);
    const qint64 stated = qFromLittleEndian(stored);
    const qint64 compressed = qint64(file.size()) - headerBytes;
    if (stated > maximumTextBytes)
        return std::unexpected(BrowserSessionReadError::tooLarge);
    if (stated == 0 || stated > compressed * blockExpansion + blockSlack || compressed > INT_MAX)
        return std::unexpected(BrowserSessionReadError::malformed);
    QByteArray text(qsizetype(stated), Qt::Uninitialized);
    const int produced = LZ4_decompress_safe(file.data() + headerBytes, text.data(), int(compressed), int(stated));
    if (produced != stated)
        return std::unexpected(BrowserSessionReadError::decompression);
    return text;
}

std::expected<BrowserSessionTabs, BrowserSessionReadError> FirefoxSessionFileReader::decodeText(const QByteArray& text)
{
    if (!JsonInputBounds{qsizetype(maximumTextBytes), maximumJsonDepth}.admit(text))
        return std::unexpected(BrowserSessionReadError::tooLarge);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(BrowserSessionReadError::malformed);
    const QJsonValue windows = document.object().value(QLatin1String("windows"));
    if (!windows.isArray())
        return std::unexpected(BrowserSessionReadError::malformed);

    BrowserSessionTabs result;
    int tabCount = 0;
    for (const QJsonValue& windowValue : windows.toArray()) {
        if (result.windows.size() >= maximumWindows || tabCount >= maximumTabs)
            break;
        const QJsonObject window = windowValue.toObject();
        if (window.value(QLatin1String("isPrivate")).toBool())
            continue;
        QHash<QString, BrowserSessionTabGroup> groups;
        for (const QJsonValue& groupValue : window.value(QLatin1String("groups")).toArray()) {
            if (groups.size() >= maximumGroups)
                break;
            const QJsonObject group = groupValue.toObject();
            const QString id = group.value(QLatin1String("id")).toString();
            if (!id.isEmpty())
                groups.insert(id, {cappedText(group.value(QLatin1String("name")), maximumTitleCharacters),
                                   cappedText(group.value(QLatin1String("color")), 64)});
        }
        // The selected tab counts hidden tabs too; the strip shows none of them.
        const qint64 selected = fromOneBased(window.value(QLatin1String("selected")));
        BrowserSessionWindow out;
        const QJsonArray tabs = window.value(QLatin1String("tabs")).toArray();
        for (qsizetype position = 0; position < tabs.size() && tabCount < maximumTabs; ++position) {
            const QJsonObject tab = tabs[position].toObject();
            if (tab.value(QLatin1String("hidden")).toBool())
                continue;
            if (position == selected)
                out.selectedTabIndex = int(out.tabs.size());
            BrowserSessionTab entryTab;
            const QJsonArray entries = tab.value(QLatin1String("entries")).toArray();
            // The current entry, from 1; one out of range (or none given) is the last.
            qint64 index = fromOneBased(tab.value(QLatin1String("index")));
            if (index < 0 || index >= entries.size())
                index = entries.size() - 1;
            if (index >= 0) {
                const QJsonObject entry = entries[qsizetype(index)].toObject();
                entryTab.url = cappedText(entry.value(QLatin1String("url")), maximumURLCharacters);
                entryTab.title = cappedText(entry.value(QLatin1String("title")), maximumTitleCharacters);
            }
            entryTab.isPinned = tab.value(QLatin1String("pinned")).toBool();
            const QString groupID = tab.value(QLatin1String("groupId")).toString();
            if (!groupID.isEmpty()) {
                const auto group = groups.constFind(groupID);
                entryTab.group = group != groups.cend() ? *group : BrowserSessionTabGroup{};
            }
            out.tabs.append(std::move(entryTab));
            ++tabCount;
        }
        if (!out.tabs.isEmpty())
            result.windows.append(std::move(out));
    }
    return result;
}

size_t FirefoxSessionFileReader::contentDigest(QByteArrayView text)
{
    static constexpr QByteArrayView stamps[] = {"\"lastAccessed\":", "\"lastUpdate\":"};
    constexpr qsizetype count = qsizetype(std::size(stamps));
    // Each stamp's next place at or after the part being hashed (the text's end: none left).
    qsizetype next[count];
    const auto find = [&](qsizetype stamp, qsizetype from) {
        const void* found = ::memmem(text.data() + from, size_t(text.size() - from), stamps[stamp].data(), size_t(stamps[stamp].size()));
        next[stamp] = found ? qsizetype(static_cast<const char*>(found) - text.data()) : text.size();
    };
    for (qsizetype stamp = 0; stamp < count; ++stamp)
        find(stamp, 0);
    size_t digest = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype stamp = qsizetype(std::min_element(next, next + count) - next);
        const qsizetype at = next[stamp];
        digest = qHashBits(text.data() + from, size_t(at - from), digest);
        if (at == text.size())
            return digest;
        // The key counts; its number does not.
        digest = qHashMulti(digest, stamp);
        from = at + stamps[stamp].size();
        while (from < text.size() && (std::isdigit(uchar(text[from])) || text[from] == '.' || text[from] == '-'))
            ++from;
        for (qsizetype other = 0; other < count; ++other)
            if (next[other] < from)
                find(other, from);
    }
}

} // namespace quaymark
