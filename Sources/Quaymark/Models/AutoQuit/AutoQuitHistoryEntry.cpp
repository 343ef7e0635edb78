#include "Models/AutoQuit/AutoQuitHistoryEntry.hpp"

namespace quaymark {

void AutoQuitHistoryEntry::encode(JsonObjectEncoder& e) const
{
    e.encode("id", id);
    e.encode("name", name);
    e.encode("bundleIdentifier", bundleIdentifier);
    e.encode("bundlePath", bundlePath);
    e.encode("choiceRawValue", choiceRawValue);
    e.encode("exitedAt", exitedAt);
}

AutoQuitHistoryEntry AutoQuitHistoryEntry::decode(JsonObjectDecoder& d)
{
    return {d.decode<QUuid>("id"),
            d.decode<QString>("name"),
            d.decodeIfPresent<QString>("bundleIdentifier"),
            d.decodeIfPresent<QString>("bundlePath"),
            d.decode<qint64>("choiceRawValue"),
            d.decode<QDateTime>("exitedAt")};
}

} // namespace quaymark
