// libFuzzer target of GNOME Shell's application_state reader.

#include "Freedesktop/Applications/GnomeApplicationState.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace state = quaymark::platform::gnome_application_state;
    const auto dates = state::parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (dates.size() > state::maximumApplications)
        std::abort();
    for (auto date = dates.begin(); date != dates.end(); ++date)
        if (date.key().isEmpty() || date.key().size() > state::maximumIDLength || !date.value().isValid())
            std::abort();
    return 0;
}
