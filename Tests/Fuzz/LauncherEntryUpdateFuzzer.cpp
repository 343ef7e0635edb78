// libFuzzer target of the launcher entry update reader: the first bytes give the application's
// URI (a length byte, then its Latin-1 text), the rest a properties value built as the session bus
// would hand it out (a kind byte, then numbers of 8 bytes, texts of a length byte, containers of a
// count byte), which the reader takes or refuses.

#include "Freedesktop/Applications/LauncherEntryAnswers.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using quaymark::platform::AtspiWireValue;

struct FuzzBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int budget = 4096;

    std::optional<uint8_t> byte()
    {
        if (at >= size)
            return std::nullopt;
        return data[at++];
    }
    bool take(size_t count, const uint8_t** out)
    {
        if (uint64_t(at) + uint64_t(count) > uint64_t(size))
            return false;
        *out = data + at;
        at += count;
        return true;
    }
    QString text()
    {
        const auto length = byte();
        const uint8_t* payload = nullptr;
        if (!length || !take(*length, &payload))
            return {};
        return QString::fromLatin1(reinterpret_cast<const char*>(payload), *length);
    }
};

std::optional<AtspiWireValue> fuzzValue(FuzzBytes& bytes, int depth)
{
    if (depth > 6 || --bytes.budget < 0)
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
    case AtspiWireValue::Kind::Real:
        if (!bytes.take(8, &payload))
            return std::nullopt;
        std::memcpy(&value.number, payload, 8);
        std::memcpy(&value.unsignedNumber, payload, 8);
        std::memcpy(&value.real, payload, 8);
        break;
    case AtspiWireValue::Kind::Boolean: value.boolean = bytes.byte().value_or(0) & 1; break;
    case AtspiWireValue::Kind::Text:
    case AtspiWireValue::Kind::Path: value.text = bytes.text(); break;
    default: {
        const int count = value.kind == AtspiWireValue::Kind::Variant ? 1 : bytes.byte().value_or(0);
        for (int i = 0; i < count; ++i) {
            auto item = fuzzValue(bytes, depth + 1);
            if (!item)
                break;
            value.items.append(std::move(*item));
        }
        break;
    }
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes bytes{data, size};
    const QString uri = bytes.text();
    (void)quaymark::platform::LauncherEntryAnswers::identifier(uri);
    if (const auto properties = fuzzValue(bytes, 0))
        if (const auto update = quaymark::platform::LauncherEntryAnswers::update(uri, *properties))
            if (update->count && *update->count < 0)
                __builtin_trap();
    return 0;
}
