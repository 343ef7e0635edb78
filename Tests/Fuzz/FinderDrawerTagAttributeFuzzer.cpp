// libFuzzer target of the tag attribute's raw values (user.xdg.tags as another program wrote it).

#include "Services/Finder/Tags/FinderDrawerSystemTags.hpp"
#include "Services/Finder/Tags/FinderDrawerTagAttribute.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList values = FinderDrawerTagAttribute::decode(input);
    if (values.size() > FinderDrawerTagAttribute::kMaximumValues)
        std::abort();
    for (const QString& value : values)
        if (FinderDrawerSystemTags::cleanName(value).isEmpty())
            std::abort();
    // What is written back reads as the same clean names, in order.
    const QStringList again = FinderDrawerTagAttribute::decode(FinderDrawerTagAttribute::encode(values));
    if (again.size() != values.size())
        std::abort();
    for (qsizetype i = 0; i < values.size(); ++i)
        if (FinderDrawerSystemTags::cleanName(again[i]) != FinderDrawerSystemTags::cleanName(QString(values[i]).remove(u',')))
            std::abort();
    return 0;
}
