// The tab-preview cache's pure helpers: identities, keys and file names, and the JSON form of its
// records.

#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"

#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCacheFiles.hpp"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <span>
#include <string_view>

namespace quaymark {

using tab_preview_cache::tabPreviewCacheTrimmed;

namespace {

constexpr qint64 tabPreviewCacheReferenceEpoch = 978'307'200; // 2001-01-01 00:00:00 UTC in Unix seconds

std::optional<QString> tabPreviewCacheOptionalString(const QJsonObject& object, const QString& name, bool& ok)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        ok = false;
    return value.toString();
}

QString tabPreviewCacheString(const QJsonObject& object, const QString& name, bool& ok)
{
    const QJsonValue value = object.value(name);
    if (!value.isString())
        ok = false;
    return value.toString();
}

qint64 tabPreviewCacheInteger(const QJsonObject& object, const QString& name, qint64 low, qint64 high, bool& ok)
{
    const QJsonValue value = object.value(name);
    if (!value.isDouble()) {
        ok = false;
        return 0;
    }
    const double number = value.toDouble();
    if (number != static_cast<double>(static_cast<qint64>(number)) || number < static_cast<double>(low) ||
        number > static_cast<double>(high)) {
        ok = false;
        return 0;
    }
    return static_cast<qint64>(number);
}

bool tabPreviewCacheBool(const QJsonObject& object, const QString& name, bool& ok)
{
    const QJsonValue value = object.value(name);
    if (!value.isBool())
        ok = false;
    return value.toBool();
}

// One member's value in a flat object.
struct TabPreviewFlatValue {
    enum class Kind : char { absent, string, number, boolean, null };
    Kind kind = Kind::absent;
    std::string_view text;
    double number = 0;
    bool flag = false;
};

// Reads the JSON the cache writes: one object whose members are strings of printable ASCII
// without escapes, numbers, booleans or null, each name once. `values` gets the members named in
// `names` (in their order). False for any other text, which the JSON parser is left to read: a
// record reads the same either way.
bool tabPreviewParseFlatObject(QByteArrayView json, std::span<const std::string_view> names, std::span<TabPreviewFlatValue> values)
{
    const char* at = json.data();
    const char* const end = at + json.size();
    const auto space = [&] {
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r'))
            ++at;
    };
    const auto digits = [&] {
        const char* from = at;
        while (at < end && *at >= '0' && *at <= '9')
            ++at;
        return at > from;
    };
    const auto plainString = [&](std::string_view& text) {
        const char* from = ++at;
        for (; at < end; ++at) {
            const auto c = static_cast<unsigned char>(*at);
            if (c == '"') {
                text = std::string_view(from, size_t(at - from));
                ++at;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80)
                return false;
        }
        return false;
    };
    const auto word = [&](std::string_view expected) {
        if (size_t(end - at) < expected.size() || std::string_view(at, expected.size()) != expected)
            return false;
        at += expected.size();
        return true;
    };
    const auto number = [&](double& value) {
        const char* from = at;
        if (*at == '-')
            ++at;
        if (at < end && *at == '0')
            ++at;
        else if (!digits())
            return false;
        if (at < end && *at == '.') {
            ++at;
            if (!digits())
                return false;
        }
        if (at < end && (*at == 'e' || *at == 'E')) {
            ++at;
            if (at < end && (*at == '+' || *at == '-'))
                ++at;
            if (!digits())
                return false;
        }
        const auto [stop, error] = std::from_chars(from, at, value);
        return error == std::errc() && stop == at && std::isfinite(value);
    };
    space();
    if (at == end || *at != '{')
        return false;
    ++at;
    space();
    if (at < end && *at == '}') {
        ++at;
    } else {
        for (;;) {
            space();
            std::string_view name;
            if (at == end || *at != '"' || !plainString(name))
                return false;
            space();
            if (at == end || *at != ':')
                return false;
            ++at;
            space();
            if (at == end)
                return false;
            TabPreviewFlatValue value;
            using Kind = TabPreviewFlatValue::Kind;
            if (*at == '"') {
                if (!plainString(value.text))
                    return false;
                value.kind = Kind::string;
            } else if (word("true")) {
                value.kind = Kind::boolean;
                value.flag = true;
            } else if (word("false")) {
                value.kind = Kind::boolean;
            } else if (word("null")) {
                value.kind = Kind::null;
            } else if (number(value.number)) {
                value.kind = Kind::number;
            } else {
                return false;
            }
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == name) {
                    if (values[i].kind != Kind::absent)
                        return false;
                    values[i] = value;
                    break;
                }
            space();
            if (at == end)
                return false;
            if (*at == ',') {
                ++at;
                continue;
            }
            if (*at != '}')
                return false;
            ++at;
            break;
        }
    }
    space();
    return at == end;
}

// The typed reads of a flat object's members, as those of a QJsonObject below.
struct TabPreviewFlatMembers {
    std::span<const TabPreviewFlatValue> values;
    bool ok = true;

    using Kind = TabPreviewFlatValue::Kind;
    static QString text(const TabPreviewFlatValue& value)
    {
        return QString::fromLatin1(value.text.data(), qsizetype(value.text.size()));
    }
    std::optional<QString> optionalString(size_t i)
    {
        const TabPreviewFlatValue& value = values[i];
        if (value.kind == Kind::absent || value.kind == Kind::null)
            return std::nullopt;
        if (value.kind != Kind::string)
            ok = false;
        return text(value);
    }
    QString string(size_t i)
    {
        if (values[i].kind != Kind::string)
            ok = false;
        return text(values[i]);
    }
    qint64 integer(size_t i, qint64 low, qint64 high)
    {
        const double number = values[i].number;
        if (values[i].kind != Kind::number || number != static_cast<double>(static_cast<qint64>(number))
            || number < static_cast<double>(low) || number > static_cast<double>(high)) {
            ok = false;
            return 0;
        }
        return static_cast<qint64>(number);
    }
    double real(size_t i)
    {
        if (values[i].kind != Kind::number)
            ok = false;
        return values[i].number;
    }
    bool boolean(size_t i)
    {
        if (values[i].kind != Kind::boolean)
            ok = false;
        return values[i].flag;
    }
};

} // namespace

// MARK: Pure helpers

QString BrowserTabPreviewCache::logicalIdentity(const BrowserTabPreviewKey& key)
{
    const QString browser = key.browserIdentifier ? *key.browserIdentifier : toRaw(key.browserKind);
    const QString window = key.browserWindowID ? *key.browserWindowID : QString::number(key.windowID);
    QString tab = key.tabID;
    if (key.browserKind == BrowserTabPreviewBrowserKind::accessibility && !key.element.isEmpty()) {
        // The tab itself: its pictures follow it through moves and closes of others.
        tab = elementIdentityMark + key.element;
    } else if (key.browserKind == BrowserTabPreviewBrowserKind::accessibility) {
        // At most three splits, counting only pieces that are not empty: the fourth piece keeps
        // any further colons.
        QStringList parts;
        QString rest = key.tabID;
        while (parts.size() < 3) {
            const qsizetype colon = rest.indexOf(QLatin1Char(':'));
            if (colon < 0)
                break;
            if (colon > 0)
                parts.append(rest.left(colon));
            rest = rest.mid(colon + 1);
        }
        if (!rest.isEmpty())
            parts.append(rest);
        if (parts.size() >= 3)
            tab = parts.at(2);
    }
    return QStringList{browser, QString::number(key.ownerPID), window, tab}.join(QLatin1Char('|'));
}

std::optional<qint32> BrowserTabPreviewCache::elementIdentityOwner(const QString& identity)
{
    const QStringList parts = identity.split(QLatin1Char('|'));
    if (parts.size() < 4 || !parts.at(3).startsWith(elementIdentityMark))
        return std::nullopt;
    bool ok = false;
    const qint32 pid = parts.at(1).toInt(&ok);
    return ok ? std::optional(pid) : std::nullopt;
}

QString BrowserTabPreviewCache::cacheKey(const BrowserTabPreviewKey& key)
{
    const QString browser = key.browserIdentifier ? *key.browserIdentifier : toRaw(key.browserKind);
    return QStringList{browser, QString::number(key.ownerPID), QString::number(key.windowID), key.tabID,
                       key.navigationFingerprint}
        .join(QLatin1Char('|'));
}

QString BrowserTabPreviewCache::diskBaseName(const QString& identity)
{
    return QString::fromLatin1(
        identity.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString BrowserTabPreviewCache::faviconIdentity(const BrowserTabFaviconKey& key)
{
    return key.browserIdentifier + QLatin1Char('|') +
           (key.isPrivate ? QStringLiteral("private") : QStringLiteral("regular")) + QLatin1Char('|') +
           key.normalizedURL;
}

std::optional<QString> BrowserTabPreviewCache::faviconOrigin(const QString& normalizedURL)
{
    const QUrl url(normalizedURL);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
        url.host().isEmpty())
        return std::nullopt;
    QString origin = scheme + QStringLiteral("://") + url.host().toLower();
    if (url.port() >= 0)
        origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

BrowserTabPreviewKey BrowserTabPreviewCache::makeKey(const DiskRecord& record)
{
    BrowserTabPreviewKey key;
    key.browserKind = fromRaw<BrowserTabPreviewBrowserKind>(record.browserKind).value_or(BrowserTabPreviewBrowserKind::chrome);
    key.ownerPID = record.ownerPID;
    key.windowID = record.windowID;
    key.tabID = record.tabID;
    key.browserWindowID = record.browserWindowID;
    key.browserIdentifier = record.browserIdentifier;
    if (key.browserKind == BrowserTabPreviewBrowserKind::accessibility && elementIdentityOwner(record.logicalIdentity))
        key.element = record.logicalIdentity.section(QLatin1Char('|'), 3).mid(elementIdentityMark.size());
    const QString fingerprint = tabPreviewCacheTrimmed(record.navigationFingerprint);
    key.navigationFingerprint = fingerprint.isEmpty() ? record.title : fingerprint;
    return key;
}

qint64 BrowserTabPreviewCache::imageCost(const QImage& image)
{
    if (image.isNull())
        return 1;
    return std::max<qint64>(1, image.width()) * std::max<qint64>(1, image.height()) * 4;
}

std::optional<QByteArray> BrowserTabPreviewCache::pngData(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

double BrowserTabPreviewCache::referenceSeconds(const QDateTime& date)
{
    return static_cast<double>(date.toMSecsSinceEpoch() - tabPreviewCacheReferenceEpoch * 1000) / 1000.0;
}

QDateTime BrowserTabPreviewCache::fromReferenceSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000.0 + (seconds >= 0 ? 0.5 : -0.5)) +
                                              tabPreviewCacheReferenceEpoch * 1000,
                                          Qt::UTC);
}

QByteArray BrowserTabPreviewCache::encode(const DiskRecord& record)
{
    QJsonObject object;
    object.insert(QStringLiteral("schemaVersion"), record.schemaVersion);
    if (record.recordID)
        object.insert(QStringLiteral("recordID"), *record.recordID);
    object.insert(QStringLiteral("browserKind"), record.browserKind);
    object.insert(QStringLiteral("ownerPID"), record.ownerPID);
    object.insert(QStringLiteral("windowID"), static_cast<qint64>(record.windowID));
    object.insert(QStringLiteral("tabID"), record.tabID);
    if (record.browserWindowID)
        object.insert(QStringLiteral("browserWindowID"), *record.browserWindowID);
    if (record.browserIdentifier)
        object.insert(QStringLiteral("browserIdentifier"), *record.browserIdentifier);
    object.insert(QStringLiteral("navigationFingerprint"), record.navigationFingerprint);
    object.insert(QStringLiteral("logicalIdentity"), record.logicalIdentity);
    object.insert(QStringLiteral("title"), record.title);
    if (record.url)
        object.insert(QStringLiteral("url"), *record.url);
    object.insert(QStringLiteral("capturedAt"), referenceSeconds(record.capturedAt));
    object.insert(QStringLiteral("imageByteCount"), record.imageByteCount);
    object.insert(QStringLiteral("isPrivate"), record.isPrivate);
    object.insert(QStringLiteral("imageFileName"), record.imageFileName);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<BrowserTabPreviewCache::DiskRecord> BrowserTabPreviewCache::decodeDiskRecord(const QByteArray& json)
{
    // The record as the cache writes it is read without building a JSON document.
    static constexpr std::array<std::string_view, 16> names{
        "schemaVersion", "recordID", "browserKind", "ownerPID", "windowID", "tabID", "browserWindowID", "browserIdentifier",
        "navigationFingerprint", "logicalIdentity", "title", "url", "capturedAt", "imageByteCount", "isPrivate", "imageFileName"};
    std::array<TabPreviewFlatValue, names.size()> values;
    if (tabPreviewParseFlatObject(json, names, values)) {
        TabPreviewFlatMembers members{values};
        DiskRecord record;
        record.schemaVersion = static_cast<int>(members.integer(0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        record.recordID = members.optionalString(1);
        record.browserKind = members.string(2);
        record.ownerPID = static_cast<qint32>(members.integer(3, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
        record.windowID = static_cast<quint32>(members.integer(4, 0, std::numeric_limits<quint32>::max()));
        record.tabID = members.string(5);
        record.browserWindowID = members.optionalString(6);
        record.browserIdentifier = members.optionalString(7);
        record.navigationFingerprint = members.string(8);
        record.logicalIdentity = members.string(9);
        record.title = members.string(10);
        record.url = members.optionalString(11);
        record.capturedAt = fromReferenceSeconds(members.real(12));
        record.imageByteCount = members.integer(13, std::numeric_limits<qint64>::min() / 2, std::numeric_limits<qint64>::max() / 2);
        record.isPrivate = members.boolean(14);
        record.imageFileName = members.string(15);
        if (!members.ok)
            return std::nullopt;
        return record;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    bool ok = true;
    DiskRecord record;
    record.schemaVersion = static_cast<int>(tabPreviewCacheInteger(object, QStringLiteral("schemaVersion"),
                                                                   std::numeric_limits<int>::min(),
                                                                   std::numeric_limits<int>::max(), ok));
    record.recordID = tabPreviewCacheOptionalString(object, QStringLiteral("recordID"), ok);
    record.browserKind = tabPreviewCacheString(object, QStringLiteral("browserKind"), ok);
    record.ownerPID = static_cast<qint32>(tabPreviewCacheInteger(object, QStringLiteral("ownerPID"),
                                                                 std::numeric_limits<qint32>::min(),
                                                                 std::numeric_limits<qint32>::max(), ok));
    record.windowID = static_cast<quint32>(
        tabPreviewCacheInteger(object, QStringLiteral("windowID"), 0, std::numeric_limits<quint32>::max(), ok));
    record.tabID = tabPreviewCacheString(object, QStringLiteral("tabID"), ok);
    record.browserWindowID = tabPreviewCacheOptionalString(object, QStringLiteral("browserWindowID"), ok);
    record.browserIdentifier = tabPreviewCacheOptionalString(object, QStringLiteral("browserIdentifier"), ok);
    record.navigationFingerprint = tabPreviewCacheString(object, QStringLiteral("navigationFingerprint"), ok);
    record.logicalIdentity = tabPreviewCacheString(object, QStringLiteral("logicalIdentity"), ok);
    record.title = tabPreviewCacheString(object, QStringLiteral("title"), ok);
    record.url = tabPreviewCacheOptionalString(object, QStringLiteral("url"), ok);
    const QJsonValue captured = object.value(QStringLiteral("capturedAt"));
    if (!captured.isDouble())
        ok = false;
    record.capturedAt = fromReferenceSeconds(captured.toDouble());
    record.imageByteCount = tabPreviewCacheInteger(object, QStringLiteral("imageByteCount"),
                                                   std::numeric_limits<qint64>::min() / 2,
                                                   std::numeric_limits<qint64>::max() / 2, ok);
    record.isPrivate = tabPreviewCacheBool(object, QStringLiteral("isPrivate"), ok);
    record.imageFileName = tabPreviewCacheString(object, QStringLiteral("imageFileName"), ok);
    if (!ok)
        return std::nullopt;
    return record;
}

QByteArray BrowserTabPreviewCache::encode(const FaviconDiskRecord& record)
{
    QJsonObject object;
    object.insert(QStringLiteral("schemaVersion"), record.schemaVersion);
    object.insert(QStringLiteral("browserIdentifier"), record.browserIdentifier);
    object.insert(QStringLiteral("normalizedURL"), record.normalizedURL);
    object.insert(QStringLiteral("title"), record.title);
    object.insert(QStringLiteral("isPrivate"), record.isPrivate);
    object.insert(QStringLiteral("capturedAt"), referenceSeconds(record.capturedAt));
    object.insert(QStringLiteral("byteCount"), record.byteCount);
    object.insert(QStringLiteral("source"), toRaw(record.source));
    object.insert(QStringLiteral("imageFileName"), record.imageFileName);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<BrowserTabPreviewCache::FaviconDiskRecord> BrowserTabPreviewCache::decodeFaviconRecord(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    bool ok = true;
    FaviconDiskRecord record;
    record.schemaVersion = static_cast<int>(tabPreviewCacheInteger(object, QStringLiteral("schemaVersion"),
                                                                   std::numeric_limits<int>::min(),
                                                                   std::numeric_limits<int>::max(), ok));
    record.browserIdentifier = tabPreviewCacheString(object, QStringLiteral("browserIdentifier"), ok);
    record.normalizedURL = tabPreviewCacheString(object, QStringLiteral("normalizedURL"), ok);
    record.title = tabPreviewCacheString(object, QStringLiteral("title"), ok);
    record.isPrivate = tabPreviewCacheBool(object, QStringLiteral("isPrivate"), ok);
    const QJsonValue captured = object.value(QStringLiteral("capturedAt"));
    if (!captured.isDouble())
        ok = false;
    record.capturedAt = fromReferenceSeconds(captured.toDouble());
    record.byteCount = tabPreviewCacheInteger(object, QStringLiteral("byteCount"), 0,
                                              std::numeric_limits<qint64>::max() / 2, ok);
    const std::optional<BrowserTabFaviconSource> source =
        fromRaw<BrowserTabFaviconSource>(tabPreviewCacheString(object, QStringLiteral("source"), ok));
    if (!source)
        ok = false;
    record.source = source.value_or(BrowserTabFaviconSource::browserDatabase);
    record.imageFileName = tabPreviewCacheString(object, QStringLiteral("imageFileName"), ok);
    if (!ok)
        return std::nullopt;
    return record;
}

std::optional<QString> BrowserTabPreviewCache::tabPosition(const QString& tabID)
{
    QStringList parts;
    QString rest = tabID;
    for (int split = 0; split < 3; ++split) {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        if (colon < 0)
            break;
        parts.append(rest.left(colon));
        rest = rest.mid(colon + 1);
    }
    parts.append(rest);
    parts.removeAll(QString());
    if (parts.size() < 3)
        return std::nullopt;
    return parts.at(2);
}

QString BrowserTabPreviewCache::normalizedTitle(const QString& title, BrowserTabPreviewBrowserKind kind)
{
    const QString base = kind == BrowserTabPreviewBrowserKind::accessibility ? GenericTabDisplayTitle::cleaned(title) : title;
    return base.trimmed().toLower();
}

} // namespace quaymark
