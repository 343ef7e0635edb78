#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QVariant>

#include <optional>

class QDBusArgument;

namespace quaymark::platform {

// One D-Bus value as an application answered it, read into plain data within bounds (depth,
// item count, text size) before anything is made of it.
struct AtspiWireValue {
    enum class Kind : quint8 { Signed, Unsigned, Boolean, Real, Text, Path, Array, Structure, Map, Variant };
    Kind kind = Kind::Signed;
    qint64 number = 0;      // Signed
    quint64 unsignedNumber = 0; // Unsigned
    bool boolean = false;
    double real = 0;
    QString text;           // Text, Path (and Signature, read as text)
    // Array and Structure: the items; Map: key and value after each other; Variant: the one value.
    QList<AtspiWireValue> items;
};

// An accessible object of some application: its bus name and object path.
struct AtspiReference {
    QString bus;
    QString path;
    bool operator==(const AtspiReference& other) const = default;
    bool isNull() const { return bus.isEmpty() || path.isEmpty(); }
};

inline size_t qHash(const AtspiReference& reference, size_t seed = 0)
{
    return ::qHash(reference.bus, seed) ^ ::qHash(reference.path, seed * 31 + 7);
}

struct AtspiAction {
    QString name;
    QString description;
};

// An event an application sent (object:children-changed:add, window:create, ...).
struct AtspiEvent {
    QString interface;   // the member's interface less "org.a11y.atspi.Event.": "Object", "Window"
    QString member;      // "ChildrenChanged", "PropertyChange", "StateChanged", "Create", ...
    QString detail;      // "add", "accessible-name", "selected", ...
    qint32 detail1 = 0;
    qint32 detail2 = 0;
    std::optional<AtspiReference> subject; // the event's object value (the child added), when it names one
    std::optional<QString> text;           // the event's text value (a new name), when it carries one
};

// Readers of the accessibility bus's answers. Each refuses (nullopt) what does not have the shape
// asked for; lists are cut at their maximum.
namespace AtspiAnswers {

inline constexpr int maximumDepth = 12;
inline constexpr qint64 maximumItems = 20000;
inline constexpr qsizetype maximumTextLength = 64 * 1024;
inline constexpr qsizetype maximumChildren = 1000;
inline constexpr qsizetype maximumActions = 32;
inline constexpr qsizetype maximumBusNameLength = 255;
inline constexpr qsizetype maximumPathLength = 1024;

// The value Qt D-Bus handed out (a basic value, a QDBusVariant or a QDBusArgument), read in full.
std::optional<AtspiWireValue> read(const QVariant& value);
std::optional<AtspiWireValue> read(const QDBusArgument& argument);

// A variant's content (Properties.Get answers one); any other value as it is.
const AtspiWireValue& unwrapped(const AtspiWireValue& value);

std::optional<AtspiReference> reference(const AtspiWireValue& value);
std::optional<QList<AtspiReference>> references(const AtspiWireValue& value);
// A relation set's (a(ua(so))) targets of one relation type; refused where it has another shape.
std::optional<QList<AtspiReference>> relationTargets(const AtspiWireValue& value, quint32 type);
std::optional<QString> text(const AtspiWireValue& value);
std::optional<qint64> integer(const AtspiWireValue& value);
std::optional<bool> boolean(const AtspiWireValue& value);
// A real or an integer, finite (a Value interface's numbers).
std::optional<double> number(const AtspiWireValue& value);
// A text answer cut to what was asked: at most characterCount (the text's own count, checked
// before the read) and maximum characters; refused for a negative count.
std::optional<QString> boundedText(const AtspiWireValue& value, qint64 characterCount, qsizetype maximum);
// The state set (au: the low 32 states, then the high ones) as one 64-bit mask.
std::optional<quint64> states(const AtspiWireValue& value);
// A component's extents (iiii): position and size; refused when the size is negative or the
// rectangle leaves 32-bit coordinates.
std::optional<QRect> extents(const AtspiWireValue& value);
std::optional<QList<AtspiAction>> actions(const AtspiWireValue& value);
// A signal's arguments (siiva{sv}, or the older siiv(so)) with its interface and member.
std::optional<AtspiEvent> event(const QString& interface, const QString& member, const QList<AtspiWireValue>& arguments);

bool isBusName(const QString& name);
bool isObjectPath(const QString& path);

} // namespace AtspiAnswers

} // namespace quaymark::platform
