#include "Persistence/QuaymarkConfigurationRecovery.hpp"

#include "Json/JsonText.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMultiHash>

#include <mutex>
#include <optional>

namespace quaymark {

namespace {

using Codec = QuaymarkConfigurationCodec;

// A decoder's coding path ("configuration.preferences.Quaymark.x[2]") as components, resolved
// against the object decoded: a key that itself holds "." or "[" is found among the object's own
// keys, the longest that fits. Stops where the path leaves the object.
QJsonArray resolveCodingPath(const QJsonValue& root, QStringView path)
{
    QJsonArray components;
    QJsonValue at = root;
    while (!path.isEmpty()) {
        if (path.front() == u'[') {
            const qsizetype close = path.indexOf(u']');
            bool ok = false;
            const qlonglong index = close > 1 ? path.mid(1, close - 1).toLongLong(&ok) : -1;
            if (!ok || !at.isArray() || index < 0 || index >= at.toArray().size())
                break;
            components.append(double(index));
            at = at.toArray().at(index);
            path = path.mid(close + 1);
        } else {
            if (!at.isObject())
                break;
            const QJsonObject object = at.toObject();
            std::optional<QString> best;
            for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
                const QString& key = it.key();
                if ((best && key.size() <= best->size()) || !path.startsWith(key))
                    continue;
                if (path.size() == key.size() || path[key.size()] == u'.' || path[key.size()] == u'[')
                    best = key;
            }
            if (!best)
                break;
            components.append(*best);
            at = object.value(*best);
            path = path.mid(best->size());
        }
        if (path.startsWith(u'.'))
            path = path.mid(1);
    }
    return components;
}

// The default document's value at the first `count` components, when they are all fields of it
// (list elements and map entries have no default).
std::optional<QJsonValue> defaultValueAt(const QJsonArray& components, qsizetype count)
{
    QJsonValue at = Codec::defaultObject();
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonValue component = components.at(i);
        if (!component.isString() || !at.isObject() || !at.toObject().contains(component.toString()))
            return std::nullopt;
        at = at.toObject().value(component.toString());
    }
    return at;
}

// `value` with the value at `path` (from `depth` on) replaced, or left out when there is no
// replacement.
QJsonValue withValueChanged(const QJsonValue& value, const QJsonArray& path, qsizetype depth, const std::optional<QJsonValue>& replacement)
{
    if (depth == path.size())
        return replacement.value_or(value);
    const QJsonValue component = path.at(depth);
    const bool last = depth + 1 == path.size();
    if (component.isString() && value.isObject()) {
        QJsonObject object = value.toObject();
        const QString key = component.toString();
        if (last && !replacement)
            object.remove(key);
        else
            object.insert(key, withValueChanged(object.value(key), path, depth + 1, replacement));
        return object;
    }
    if (component.isDouble() && value.isArray()) {
        QJsonArray array = value.toArray();
        const qsizetype index = qsizetype(component.toDouble());
        if (index < 0 || index >= array.size())
            return value;
        if (last && !replacement)
            array.removeAt(index);
        else
            array.replace(index, withValueChanged(array.at(index), path, depth + 1, replacement));
        return array;
    }
    return value;
}

// Makes the bad value at `components` fall back: a field of the default document takes its
// default; below the deepest such field, the entry, element or optional field there is left out.
// A value that already is its default takes the field around it along. The components of what
// fell back, or none when nothing could.
std::optional<QJsonArray> repairValue(QJsonObject& merged, QJsonArray components)
{
    while (!components.isEmpty()) {
        qsizetype known = 0;
        std::optional<QJsonValue> fallback;
        for (qsizetype count = 1; count <= components.size(); ++count) {
            auto found = defaultValueAt(components, count);
            if (!found)
                break;
            known = count;
            fallback = std::move(found);
        }
        QJsonArray target = components;
        std::optional<QJsonValue> replacement;
        if (known == components.size())
            replacement = fallback;
        else
            while (target.size() > known + 1)
                target.removeLast();
        const QJsonValue changed = withValueChanged(merged, target, 0, replacement);
        if (changed.toObject() != merged) {
            merged = changed.toObject();
            return target;
        }
        components.removeLast();
    }
    return std::nullopt;
}

// "appearance.panelFontSize", "keptApps[2]": for display only.
QString displayedResetPath(const QJsonArray& components)
{
    QString text;
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QJsonValue component = components.at(i);
        if (i == 0 && component.toString() == QLatin1String("configuration"))
            continue;
        if (component.isDouble()) {
            text += QStringLiteral("[%1]").arg(qlonglong(component.toDouble()));
        } else {
            if (!text.isEmpty())
                text += u'.';
            text += component.toString();
        }
    }
    return text.isEmpty() ? components.at(0).toString() : text;
}

QByteArray elementKey(const QJsonValue& value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
}

} // namespace

struct QuaymarkConfigurationOrigin::Read {
    std::mutex lock;
    // The document read, until its encoding is made.
    std::optional<QuaymarkConfigurationDocument> document;
    QJsonObject baseline;
};

QuaymarkConfigurationOrigin QuaymarkConfigurationOrigin::of(const QuaymarkConfigurationRecovery& recovery)
{
    QuaymarkConfigurationOrigin origin;
    origin.stored = recovery.stored;
    origin.m_read = std::make_shared<Read>();
    origin.m_read->document = recovery.document;
    return origin;
}

QJsonObject QuaymarkConfigurationOrigin::baseline() const
{
    if (!m_read)
        return {};
    const std::lock_guard locker(m_read->lock);
    if (m_read->document) {
        m_read->baseline = encodeJsonValue(*m_read->document).toObject();
        // Only the encoding is kept from then on.
        m_read->document.reset();
    }
    return m_read->baseline;
}

bool QuaymarkConfigurationOrigin::isRead(const QuaymarkConfigurationDocument& document) const
{
    if (!m_read)
        return false;
    const std::lock_guard locker(m_read->lock);
    return m_read->document && *m_read->document == document;
}

std::expected<QuaymarkConfigurationRecovery, QuaymarkConfigurationError>
QuaymarkConfigurationRecovering::decode(const QByteArray& bytes)
{
    const auto file = Codec::parseTopLevel(bytes, true);
    if (!file)
        return std::unexpected(file.error());
    QJsonObject merged = Codec::mergingMissingFields(*file, Codec::defaultObject());
    QStringList resets;
    for (int round = 0; round <= maximumRepairs; ++round) {
        QJsonArray bad;
        auto decoded = decodeJsonValue<QuaymarkConfigurationDocument>(merged);
        if (decoded) {
            Codec::dropUnsafeResourceReferences(decoded->configuration);
            auto issue = Codec::validationIssue(decoded->configuration);
            if (!issue)
                issue = Codec::storedRangeIssue(merged);
            if (!issue)
                return QuaymarkConfigurationRecovery{std::move(*decoded), std::move(merged), std::move(resets)};
            bad = QJsonArray{QStringLiteral("configuration")};
            for (const QJsonValue& component : issue->path)
                bad.append(component);
        } else {
            bad = resolveCodingPath(merged, decoded.error().codingPath);
        }
        if (round == maximumRepairs)
            break;
        const auto target = repairValue(merged, bad);
        if (!target)
            break;
        resets.append(displayedResetPath(*target));
    }
    return std::unexpected(QuaymarkConfigurationError::invalidFile());
}

QJsonValue QuaymarkConfigurationRecovering::overlay(const QJsonValue& current, const QJsonValue& baseline, const QJsonValue& stored)
{
    if (stored.isUndefined() || current.isUndefined())
        return current;
    if (current == baseline)
        return stored;
    if (current.isObject() && baseline.isObject() && stored.isObject()) {
        const QJsonObject now = current.toObject();
        const QJsonObject before = baseline.toObject();
        const QJsonObject read = stored.toObject();
        QJsonObject merged;
        for (auto it = now.constBegin(); it != now.constEnd(); ++it)
            merged.insert(it.key(), overlay(it.value(), before.value(it.key()), read.value(it.key())));
        // A key read that this build made nothing of is one it does not know; one it made
        // something of and no longer writes was removed.
        for (auto it = read.constBegin(); it != read.constEnd(); ++it)
            if (!now.contains(it.key()) && !before.contains(it.key()))
                merged.insert(it.key(), it.value());
        return merged;
    }
    if (current.isArray() && baseline.isArray() && stored.isArray() && baseline.toArray().size() == stored.toArray().size()) {
        const QJsonArray now = current.toArray();
        const QJsonArray before = baseline.toArray();
        const QJsonArray read = stored.toArray();
        QMultiHash<QByteArray, qsizetype> unchanged;
        for (qsizetype i = 0; i < before.size(); ++i)
            unchanged.insert(elementKey(before.at(i)), i);
        QJsonArray merged;
        for (const QJsonValue& element : now) {
            const auto found = unchanged.find(elementKey(element));
            if (found == unchanged.end()) {
                merged.append(element);
                continue;
            }
            merged.append(read.at(*found));
            unchanged.erase(found);
        }
        return merged;
    }
    return current;
}

JsonResult<QByteArray> QuaymarkConfigurationRecovering::encode(const QuaymarkConfigurationDocument& document,
                                                               const QuaymarkConfigurationOrigin& origin)
{
    if (origin.stored.isEmpty())
        return writeJsonPretty(encodeJsonValue(document));
    // Unchanged since it was read, the document encodes as its baseline: the merge is what was read.
    const bool unchanged = origin.isRead(document);
    const QJsonValue current = unchanged ? QJsonValue() : encodeJsonValue(document);
    auto merged = writeJsonPretty(unchanged ? QJsonValue(origin.stored) : overlay(current, origin.baseline(), origin.stored));
    if (merged && Codec::decode(*merged, true))
        return merged;
    return writeJsonPretty(unchanged ? encodeJsonValue(document) : current);
}

} // namespace quaymark
