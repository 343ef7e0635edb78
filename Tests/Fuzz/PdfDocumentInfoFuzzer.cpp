// libFuzzer target of the PDF document-info reader (cross references, trailer, page tree, info).

#include "Services/Finder/PdfDocumentInfo.hpp"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    (void)quaymark::PdfDocumentInfo::read(buffer);
    return 0;
}
