// libFuzzer target of the dock row's saved order (a JSON array of tile keys in the configuration).

#include "Models/DockTiles/DockOrderSavedKeys.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList keys = DockOrderSavedKeys::decode(text);
    if (keys.size() > DockOrderSavedKeys::kMaximumKeys)
        std::abort();
    for (const QString& key : keys)
        if (key.size() > DockOrderSavedKeys::kMaximumKeyLength)
            std::abort();
    // What was read is written back and read again unchanged.
    if (DockOrderSavedKeys::decode(DockOrderSavedKeys::encode(keys)) != keys)
        std::abort();
    return 0;
}
