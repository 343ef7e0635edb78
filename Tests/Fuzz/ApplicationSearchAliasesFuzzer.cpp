// libFuzzer target of the search aliases' stored text (application id to alias text).

#include "Models/AppLibrary/ApplicationSearchAliasCodec.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ApplicationSearchAliases aliases = ApplicationSearchAliasCodec::decode(text);
    if (aliases.size() > ApplicationSearchAliasCodec::kMaximumAliases)
        std::abort();
    // What was read is written back and read again unchanged.
    if (ApplicationSearchAliasCodec::decode(ApplicationSearchAliasCodec::encode(aliases)) != aliases)
        std::abort();
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it) {
        const QString saved = ApplicationSearchAliasCodec::savedAliasText(it.value());
        if (saved != saved.trimmed() || saved.contains(QStringLiteral("  ")))
            std::abort();
    }
    return 0;
}
