// libFuzzer target of the account choice from Notion's saved window state (built and run by
// scripts/fuzz): the input is the file's text.

#include "Services/Notes/Notion/NotionAccountScope.hpp"
#include "Services/Notes/Notion/NotionBlockRecords.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const NotionAccountScope::StateAnswer answer = NotionAccountScope::fromState(text);
    if (const auto* scope = std::get_if<NotionAccountScope>(&answer)) {
        if (!NotionBlockRecords::isHyphenatedUuid(scope->userID) || !NotionBlockRecords::isHyphenatedUuid(scope->spaceID))
            __builtin_trap();
    }
    return 0;
}
