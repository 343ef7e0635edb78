// libFuzzer target of the bus's activation files as the file manager's program is read from them.

#include "Freedesktop/Files/FileManagerReveal.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark::platform;
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> program = FileManagerReveal::activationProgram(file, FileManagerReveal::service);
    // A program is one word: never empty, never with a space.
    if (program && (program->isEmpty() || program->contains(u' ')))
        std::abort();
    return 0;
}
