#include "Services/WindowLayout/WindowLayoutMemoryBook.hpp"

#include "Foundation/JsonInputBounds.hpp"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace quaymark {

namespace {

const QString kMemoryEntriesKey = QStringLiteral("entries");
const QString kMemoryDisplayKey = QStringLiteral("displayUUID");
const QString kMemoryLayoutKey = QStringLiteral("layout");
constexpr int kMemoryMaximumDepth = 8;

} // namespace

bool WindowLayoutMemoryBook::record(const Entry& entry, const QString& bundleID, const QString& signature)
{
    auto set = entries.find(signature);
    if (set == entries.end()) {
        if (entries.size() >= kMaximumScreenSets)
            return false;
        set = entries.insert(signature, {});
    }
    if (!set->contains(bundleID) && set->size() >= kMaximumApplicationsPerSet)
        return false;
    set->insert(bundleID, entry);
    return true;
}

std::optional<WindowLayoutMemoryBook::Entry> WindowLayoutMemoryBook::entry(const QString& bundleID,
                                                                         const QString& signature) const
{
    const auto set = entries.constFind(signature);
    if (set == entries.constEnd())
        return std::nullopt;
    const auto found = set->constFind(bundleID);
    if (found == set->constEnd())
        return std::nullopt;
    return *found;
}

QString WindowLayoutMemoryBook::signature(QList<QString> displayUUIDs)
{
    std::sort(displayUUIDs.begin(), displayUUIDs.end());
    displayUUIDs.erase(std::unique(displayUUIDs.begin(), displayUUIDs.end()), displayUUIDs.end());
    return displayUUIDs.join(u'|');
}

WindowLayoutMemoryBook::Decoded WindowLayoutMemoryBook::decode(const QByteArray& text)
{
    Decoded decoded;
    if (!JsonInputBounds{kMaximumFileBytes, kMemoryMaximumDepth}.admit(text)) {
        decoded.lossless = false;
        return decoded;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() || !document.object().value(kMemoryEntriesKey).isObject()) {
        decoded.lossless = false;
        return decoded;
    }
    const QJsonObject sets = document.object().value(kMemoryEntriesKey).toObject();
    for (auto set = sets.constBegin(); set != sets.constEnd(); ++set) {
        if (!set.value().isObject()) {
            decoded.lossless = false;
            continue;
        }
        const QJsonObject applications = set.value().toObject();
        for (auto application = applications.constBegin(); application != applications.constEnd(); ++application) {
            const QJsonObject fields = application.value().toObject();
            const QJsonValue display = fields.value(kMemoryDisplayKey);
            const auto layout = windowlayout::fromRaw(fields.value(kMemoryLayoutKey).toString());
            if (!application.value().isObject() || !display.isString() || !fields.value(kMemoryLayoutKey).isString() || !layout
                || !decoded.book.record({display.toString(), *layout}, application.key(), set.key())) {
                decoded.lossless = false;
                continue;
            }
        }
    }
    return decoded;
}

QByteArray WindowLayoutMemoryBook::encode() const
{
    QJsonObject sets;
    for (auto set = entries.constBegin(); set != entries.constEnd(); ++set) {
        QJsonObject applications;
        for (auto application = set->constBegin(); application != set->constEnd(); ++application)
            applications.insert(application.key(), QJsonObject{{kMemoryDisplayKey, application->displayUUID},
                                                                {kMemoryLayoutKey, windowlayout::toRaw(application->layout)}});
        sets.insert(set.key(), applications);
    }
    return QJsonDocument(QJsonObject{{kMemoryEntriesKey, sets}}).toJson(QJsonDocument::Compact);
}

} // namespace quaymark
