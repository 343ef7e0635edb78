#include "Freedesktop/Accessibility/AtspiAnswers.hpp"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>

#include <cmath>
#include <limits>

namespace quaymark::platform {

namespace {

using AtspiKind = AtspiWireValue::Kind;

struct AtspiReadBudget {
    qint64 items = AtspiAnswers::maximumItems;
    bool take() { return --items >= 0; }
};

AtspiWireValue atspiSigned(qint64 number)
{
    AtspiWireValue value;
    value.kind = AtspiKind::Signed;
    value.number = number;
    return value;
}

AtspiWireValue atspiUnsigned(quint64 number)
{
    AtspiWireValue value;
    value.kind = AtspiKind::Unsigned;
    value.unsignedNumber = number;
    return value;
}

AtspiWireValue atspiText(AtspiKind kind, const QString& text)
{
    AtspiWireValue value;
    value.kind = kind;
    value.text = text.left(AtspiAnswers::maximumTextLength);
    return value;
}

std::optional<AtspiWireValue> atspiReadArgument(const QDBusArgument& argument, int depth, AtspiReadBudget& budget);

std::optional<AtspiWireValue> atspiReadVariant(const QVariant& variant, int depth, AtspiReadBudget& budget)
{
    if (depth > AtspiAnswers::maximumDepth || !budget.take())
        return std::nullopt;
    const int type = variant.metaType().id();
    switch (type) {
    case QMetaType::Bool: {
        AtspiWireValue value;
        value.kind = AtspiKind::Boolean;
        value.boolean = variant.toBool();
        return value;
    }
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return atspiUnsigned(variant.toULongLong());
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong: return atspiSigned(variant.toLongLong());
    case QMetaType::Double: {
        AtspiWireValue value;
        value.kind = AtspiKind::Real;
        value.real = variant.toDouble();
        return value;
    }
    case QMetaType::QString: return atspiText(AtspiKind::Text, variant.toString());
    case QMetaType::QStringList: {
        AtspiWireValue value;
        value.kind = AtspiKind::Array;
        for (const QString& text : variant.toStringList()) {
            if (!budget.take())
                return std::nullopt;
            value.items.append(atspiText(AtspiKind::Text, text));
        }
        return value;
    }
    case QMetaType::QByteArray: {
        AtspiWireValue value;
        value.kind = AtspiKind::Array;
        for (const char byte : variant.toByteArray()) {
            if (!budget.take())
                return std::nullopt;
            value.items.append(atspiUnsigned(quint8(byte)));
        }
        return value;
    }
    default: break;
    }
    if (type == qMetaTypeId<QDBusObjectPath>())
        return atspiText(AtspiKind::Path, variant.value<QDBusObjectPath>().path());
    if (type == qMetaTypeId<QDBusSignature>())
        return atspiText(AtspiKind::Text, variant.value<QDBusSignature>().signature());
    if (type == qMetaTypeId<QDBusVariant>()) {
        auto inner = atspiReadVariant(variant.value<QDBusVariant>().variant(), depth + 1, budget);
        if (!inner)
            return std::nullopt;
        AtspiWireValue value;
        value.kind = AtspiKind::Variant;
        value.items.append(std::move(*inner));
        return value;
    }
    if (type == qMetaTypeId<QDBusArgument>())
        return atspiReadArgument(variant.value<QDBusArgument>(), depth + 1, budget);
    return std::nullopt; // file descriptors and anything Qt D-Bus does not hand out
}

std::optional<AtspiWireValue> atspiReadArgument(const QDBusArgument& argument, int depth, AtspiReadBudget& budget)
{
    if (depth > AtspiAnswers::maximumDepth || !budget.take())
        return std::nullopt;
    switch (argument.currentType()) {
    case QDBusArgument::BasicType: {
        const QString signature = argument.currentSignature();
        if (signature.size() != 1)
            return std::nullopt;
        switch (signature.at(0).toLatin1()) {
        case 'y': { uchar v = 0; argument >> v; return atspiUnsigned(v); }
        case 'q': { ushort v = 0; argument >> v; return atspiUnsigned(v); }
        case 'u': { uint v = 0; argument >> v; return atspiUnsigned(v); }
        case 't': { qulonglong v = 0; argument >> v; return atspiUnsigned(v); }
        case 'n': { short v = 0; argument >> v; return atspiSigned(v); }
        case 'i': { int v = 0; argument >> v; return atspiSigned(v); }
        case 'x': { qlonglong v = 0; argument >> v; return atspiSigned(v); }
        case 'b': {
            bool v = false;
            argument >> v;
            AtspiWireValue value;
            value.kind = AtspiKind::Boolean;
            value.boolean = v;
            return value;
        }
        case 'd': {
            double v = 0;
            argument >> v;
            AtspiWireValue value;
            value.kind = AtspiKind::Real;
            value.real = v;
            return value;
        }
        case 's': { QString v; argument >> v; return atspiText(AtspiKind::Text, v); }
        case 'o': { QDBusObjectPath v; argument >> v; return atspiText(AtspiKind::Path, v.path()); }
        case 'g': { QDBusSignature v; argument >> v; return atspiText(AtspiKind::Text, v.signature()); }
        default: return std::nullopt;
        }
    }
    case QDBusArgument::VariantType: {
        QDBusVariant inner;
        argument >> inner;
        auto content = atspiReadVariant(inner.variant(), depth + 1, budget);
        if (!content)
            return std::nullopt;
        AtspiWireValue value;
        value.kind = AtspiKind::Variant;
        value.items.append(std::move(*content));
        return value;
    }
    case QDBusArgument::ArrayType: {
        AtspiWireValue value;
        value.kind = AtspiKind::Array;
        argument.beginArray();
        while (!argument.atEnd()) {
            auto item = atspiReadArgument(argument, depth + 1, budget);
            if (!item)
                return std::nullopt;
            value.items.append(std::move(*item));
        }
        argument.endArray();
        return value;
    }
    case QDBusArgument::StructureType: {
        AtspiWireValue value;
        value.kind = AtspiKind::Structure;
        argument.beginStructure();
        while (!argument.atEnd()) {
            auto item = atspiReadArgument(argument, depth + 1, budget);
            if (!item)
                return std::nullopt;
            value.items.append(std::move(*item));
        }
        argument.endStructure();
        return value;
    }
    case QDBusArgument::MapType: {
        AtspiWireValue value;
        value.kind = AtspiKind::Map;
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            auto key = atspiReadArgument(argument, depth + 1, budget);
            if (!key)
                return std::nullopt;
            auto item = atspiReadArgument(argument, depth + 1, budget);
            if (!item)
                return std::nullopt;
            argument.endMapEntry();
            value.items.append(std::move(*key));
            value.items.append(std::move(*item));
        }
        argument.endMap();
        return value;
    }
    case QDBusArgument::MapEntryType:
    case QDBusArgument::UnknownType: break;
    }
    return std::nullopt;
}

bool atspiNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
}

} // namespace

namespace AtspiAnswers {

std::optional<AtspiWireValue> read(const QVariant& value)
{
    AtspiReadBudget budget;
    return atspiReadVariant(value, 0, budget);
}

std::optional<AtspiWireValue> read(const QDBusArgument& argument)
{
    AtspiReadBudget budget;
    return atspiReadArgument(argument, 0, budget);
}

const AtspiWireValue& unwrapped(const AtspiWireValue& value)
{
    const AtspiWireValue* current = &value;
    // Variants within variants, as deep as a read value can be.
    for (int i = 0; i <= maximumDepth && current->kind == AtspiKind::Variant && current->items.size() == 1; ++i)
        current = &current->items.front();
    return *current;
}

bool isBusName(const QString& name)
{
    if (name.isEmpty() || name.size() > maximumBusNameLength)
        return false;
    const bool unique = name.startsWith(u':');
    const QStringView rest = unique ? QStringView(name).mid(1) : QStringView(name);
    const auto elements = rest.split(u'.');
    if (elements.size() < 2)
        return false;
    for (const QStringView element : elements) {
        if (element.isEmpty())
            return false;
        if (!unique && element.front().isDigit())
            return false;
        for (const QChar c : element) {
            if (!atspiNameCharacter(c))
                return false;
        }
    }
    return true;
}

bool isObjectPath(const QString& path)
{
    if (path.isEmpty() || path.size() > maximumPathLength || path.front() != u'/')
        return false;
    if (path.size() == 1)
        return true;
    if (path.back() == u'/')
        return false;
    for (const QStringView element : QStringView(path).mid(1).split(u'/')) {
        if (element.isEmpty())
            return false;
        for (const QChar c : element) {
            if (!atspiNameCharacter(c) || c == u'-')
                return false;
        }
    }
    return true;
}

std::optional<AtspiReference> reference(const AtspiWireValue& given)
{
    const AtspiWireValue& value = unwrapped(given);
    if (value.kind != AtspiKind::Structure || value.items.size() != 2)
        return std::nullopt;
    const AtspiWireValue& bus = value.items[0];
    const AtspiWireValue& path = value.items[1];
    if (bus.kind != AtspiKind::Text || path.kind != AtspiKind::Path)
        return std::nullopt;
    if (!isBusName(bus.text) || !isObjectPath(path.text))
        return std::nullopt;
    return AtspiReference{bus.text, path.text};
}

std::optional<QList<AtspiReference>> references(const AtspiWireValue& given)
{
    const AtspiWireValue& value = unwrapped(given);
    if (value.kind != AtspiKind::Array)
        return std::nullopt;
    QList<AtspiReference> result;
    for (const AtspiWireValue& item : value.items) {
        if (result.size() >= maximumChildren)
            break;
        auto one = reference(item);
        if (!one)
            return std::nullopt;
        result.append(std::move(*one));
    }
    return result;
}

std::optional<QList<AtspiReference>> relationTargets(const AtspiWireValue& given, quint32 type)
{
    const AtspiWireValue& value = unwrapped(given);
    if (value.kind != AtspiKind::Array)
        return std::nullopt;
    QList<AtspiReference> result;
    for (const AtspiWireValue& relation : value.items) {
        if (relation.kind != AtspiKind::Structure || relation.items.size() != 2)
            return std::nullopt;
        const auto kind = integer(relation.items[0]);
        const auto targets = references(relation.items[1]);
        if (!kind || !targets)
            return std::nullopt;
        if (*kind == qint64(type))
            result.append(*targets);
        if (result.size() >= maximumChildren)
            return result.mid(0, maximumChildren);
    }
    return result;
}

std::optional<QString> text(const AtspiWireValue& given)
{
    const AtspiWireValue& value = unwrapped(given);
    if (value.kind != AtspiKind::Text)
        return std::nullopt;
    return value.text;
}

std::optional<qint64> integer(const AtspiWireValue& given)
{
    const AtspiWireValue& value = unwrapped(given);
    if (value.kind == AtspiKind::Signed)
        return value.number;
    if (value.kind == AtspiKind::Unsigned && value.unsignedNumber <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value.unsignedNumber);
    return std::nullopt;
}

std::optional<bool> boolean(const AtspiWireValue& given)
{
    const AtspiWireValue& value = unwrapped(given);
    if (value.kind != AtspiKind::Boolean)
        return std::nullopt;
    return value.boolean;
}

std::optional<double> number(const AtspiWireValue& given)
{
    const AtspiWireValue& value = unwrapped(given);
    double result = 0;
    if (value.kind == AtspiKind::Real)
        result = value.real;
    else if (const auto whole = integer(value))
        result = double(*whole);
    else
        return std::nullopt;
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
}

std::optional<QString> boundedText(const AtspiWireValue& given, qint64 characterCount, qsizetype maximum)
{
    auto result = text(given);
    if (!result || characterCount < 0 || maximum < 0)
        return std::nullopt;
    // An application may answer more than it was asked for.
    const qint64 wanted = std::min<qint64>(characterCount, maximum);
    if (qint64(result->size()) > wanted) {
        qsizetype cut = qsizetype(wanted);
        // Never half of a surrogate pair.
        if (cut > 0 && result->at(cut - 1).isHighSurrogate())
            --cut;
        result->truncate(cut);
    }
    return result;
}

std::optional<quint64> states(const AtspiWireValue& given)
{
    const AtspiWireValue& value = unwrapped(given);
    if (value.kind != AtspiKind::Array || value.items.isEmpty() || value.items.size() > 2)
        return std::nullopt;
    quint64 mask = 0;
    for (qsizetype i = 0; i < value.items.size(); ++i) {
        const AtspiWireValue& word = value.items[i];
        if (word.kind != AtspiKind::Unsigned || word.unsignedNumber > 0xFFFFFFFFu)
            return std::nullopt;
        mask |= word.unsignedNumber << (32 * i);
    }
    return mask;
}

std::optional<QRect> extents(const AtspiWireValue& given)
{
    const AtspiWireValue& value = unwrapped(given);
    if (value.kind != AtspiKind::Structure || value.items.size() != 4)
        return std::nullopt;
    qint64 numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        const AtspiWireValue& item = value.items[i];
        if (item.kind != AtspiKind::Signed)
            return std::nullopt;
        numbers[i] = item.number;
    }
    constexpr qint64 low = std::numeric_limits<qint32>::min();
    constexpr qint64 high = std::numeric_limits<qint32>::max();
    const auto [x, y, width, height] = numbers;
    if (width < 0 || height < 0 || x < low || y < low || x > high || y > high || width > high || height > high)
        return std::nullopt;
    if (x + width > high || y + height > high) // 64-bit sums of 32-bit values
        return std::nullopt;
    return QRect(int(x), int(y), int(width), int(height));
}

std::optional<QList<AtspiAction>> actions(const AtspiWireValue& given)
{
    const AtspiWireValue& value = unwrapped(given);
    if (value.kind != AtspiKind::Array)
        return std::nullopt;
    QList<AtspiAction> result;
    for (const AtspiWireValue& item : value.items) {
        if (result.size() >= maximumActions)
            break;
        if (item.kind != AtspiKind::Structure || item.items.size() != 3)
            return std::nullopt;
        for (const AtspiWireValue& field : item.items) {
            if (field.kind != AtspiKind::Text)
                return std::nullopt;
        }
        result.append({item.items[0].text, item.items[1].text});
    }
    return result;
}

std::optional<AtspiEvent> event(const QString& interface, const QString& member, const QList<AtspiWireValue>& arguments)
{
    static const QString prefix = QStringLiteral("org.a11y.atspi.Event.");
    if (!interface.startsWith(prefix) || member.isEmpty() || member.size() > 64)
        return std::nullopt;
    if (arguments.size() < 4)
        return std::nullopt;
    const auto detail = text(arguments[0]);
    const AtspiWireValue& first = arguments[1];
    const AtspiWireValue& second = arguments[2];
    if (!detail || first.kind != AtspiKind::Signed || second.kind != AtspiKind::Signed)
        return std::nullopt;
    if (arguments[3].kind != AtspiKind::Variant)
        return std::nullopt;
    constexpr qint64 low = std::numeric_limits<qint32>::min();
    constexpr qint64 high = std::numeric_limits<qint32>::max();
    if (first.number < low || first.number > high || second.number < low || second.number > high)
        return std::nullopt;
    AtspiEvent result;
    result.interface = interface.mid(prefix.size());
    result.member = member;
    result.detail = detail->left(256);
    result.detail1 = qint32(first.number);
    result.detail2 = qint32(second.number);
    result.subject = reference(arguments[3]);
    if (const auto carried = text(arguments[3]))
        result.text = carried->left(maximumTextLength);
    return result;
}

} // namespace AtspiAnswers

} // namespace quaymark::platform
