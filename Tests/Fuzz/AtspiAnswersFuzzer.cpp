// libFuzzer target of the AT-SPI answer readers: the bytes build D-Bus values (a kind byte, then
// its payload: numbers of 8 bytes, texts of a length byte, containers of a count byte whose high
// bit repeats the next item), which every reader then takes or refuses; two more bytes give a
// text's count and maximum.

#include "Freedesktop/Accessibility/AtspiAnswers.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using quaymark::platform::AtspiWireValue;
namespace AtspiAnswers = quaymark::platform::AtspiAnswers;

struct FuzzBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    qint64 budget = AtspiAnswers::maximumItems;

    bool take(size_t count, const uint8_t** out)
    {
        if (uint64_t(at) + uint64_t(count) > uint64_t(size))
            return false;
        *out = data + at;
        at += count;
        return true;
    }
    std::optional<uint8_t> byte()
    {
        const uint8_t* out = nullptr;
        if (!take(1, &out))
            return std::nullopt;
        return *out;
    }
};

std::optional<AtspiWireValue> fuzzValue(FuzzBytes& bytes, int depth)
{
    if (depth > AtspiAnswers::maximumDepth || --bytes.budget < 0)
        return std::nullopt;
    const auto kind = bytes.byte();
    if (!kind)
        return std::nullopt;
    AtspiWireValue value;
    value.kind = AtspiWireValue::Kind(*kind % 10);
    const uint8_t* payload = nullptr;
    switch (value.kind) {
    case AtspiWireValue::Kind::Signed:
    case AtspiWireValue::Kind::Unsigned:
    case AtspiWireValue::Kind::Real: {
        if (!bytes.take(8, &payload))
            return std::nullopt;
        std::memcpy(&value.unsignedNumber, payload, 8);
        std::memcpy(&value.number, payload, 8);
        std::memcpy(&value.real, payload, 8);
        return value;
    }
    case AtspiWireValue::Kind::Boolean: {
        const auto flag = bytes.byte();
        if (!flag)
            return std::nullopt;
        value.boolean = *flag & 1;
        return value;
    }
    case AtspiWireValue::Kind::Text:
    case AtspiWireValue::Kind::Path: {
        const auto length = bytes.byte();
        if (!length || !bytes.take(*length, &payload))
            return std::nullopt;
        value.text = QString::fromUtf8(reinterpret_cast<const char*>(payload), *length);
        return value;
    }
    default: break;
    }
    const auto count = value.kind == AtspiWireValue::Kind::Variant ? std::optional<uint8_t>(1) : bytes.byte();
    if (!count)
        return std::nullopt;
    if (*count & 0x80) {
        // One item repeated: lists longer than the readers keep.
        auto item = fuzzValue(bytes, depth + 1);
        if (!item)
            return std::nullopt;
        const qint64 repeats = qint64(*count & 0x7F) * 16;
        bytes.budget -= repeats;
        if (bytes.budget < 0)
            return std::nullopt;
        value.items = QList<AtspiWireValue>(repeats, *item);
        return value;
    }
    for (uint8_t i = 0; i < *count; ++i) {
        auto item = fuzzValue(bytes, depth + 1);
        if (!item)
            return std::nullopt;
        value.items.append(std::move(*item));
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes bytes{data, size};
    const auto value = fuzzValue(bytes, 0);
    if (!value)
        return 0;
    if (const auto one = AtspiAnswers::reference(*value)) {
        if (!AtspiAnswers::isBusName(one->bus) || !AtspiAnswers::isObjectPath(one->path))
            std::abort();
    }
    if (const auto list = AtspiAnswers::references(*value); list && list->size() > AtspiAnswers::maximumChildren)
        std::abort();
    if (const auto rect = AtspiAnswers::extents(*value); rect && (rect->width() < 0 || rect->height() < 0))
        std::abort();
    if (const auto actions = AtspiAnswers::actions(*value)) {
        if (actions->size() > AtspiAnswers::maximumActions)
            std::abort();
        for (const auto& action : *actions) {
            if (action.name.size() > AtspiAnswers::maximumTextLength)
                std::abort();
        }
    }
    if (const auto number = AtspiAnswers::number(*value); number && !std::isfinite(*number))
        std::abort();
    // A text field's text against a count and a maximum from the next bytes (the count may be
    // negative, as a broken application's may).
    const qint64 count = qint64(bytes.byte().value_or(0)) - 32;
    const qsizetype maximum = qsizetype(bytes.byte().value_or(0) % 96);
    if (const auto cut = AtspiAnswers::boundedText(*value, count, maximum)) {
        const auto whole = AtspiAnswers::text(*value);
        if (count < 0 || !whole || cut->size() > std::min<qint64>(count, maximum) || !whole->startsWith(*cut)
            || (!cut->isEmpty() && cut->back().isHighSurrogate()))
            std::abort();
    }
    (void)AtspiAnswers::states(*value);
    (void)AtspiAnswers::text(*value);
    (void)AtspiAnswers::integer(*value);
    (void)AtspiAnswers::boolean(*value);

    // What is left: the arguments of an event.
    static const char* const interfaces[] = {"org.a11y.atspi.Event.Object", "org.a11y.atspi.Event.Window", "org.example"};
    static const char* const members[] = {"ChildrenChanged", "PropertyChange", "StateChanged", "Create", "Activate", ""};
    const auto which = bytes.byte().value_or(0);
    QList<AtspiWireValue> arguments{*value};
    while (arguments.size() < 6) {
        auto argument = fuzzValue(bytes, 0);
        if (!argument)
            break;
        arguments.append(std::move(*argument));
    }
    const auto event = AtspiAnswers::event(QString::fromLatin1(interfaces[which % 3]), QString::fromLatin1(members[(which / 3) % 6]), arguments);
    if (event) {
        if ((event->subject && event->subject->isNull()) || event->detail.size() > 256)
            std::abort();
        // A name the event carries keeps within the readers' cap on text.
        if (event->text && event->text->size() > AtspiAnswers::maximumTextLength)
            std::abort();
    }
    return 0;
}
