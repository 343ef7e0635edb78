// libFuzzer target of the window-layout memory file: any text decodes without a fault, and what
// decodes encodes to a text that decodes whole to the same book.

#include "Services/WindowLayout/WindowLayoutMemoryBook.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto decoded = quaymark::WindowLayoutMemoryBook::decode(bytes);
    const auto again = quaymark::WindowLayoutMemoryBook::decode(decoded.book.encode());
    if (!again.lossless || !(again.book == decoded.book))
        std::abort();
    return 0;
}
