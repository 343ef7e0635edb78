// libFuzzer target of the reader of dpkg's file lists (/var/lib/dpkg/info/<package>.list).

#include "Services/AppUninstall/Scan/DpkgFileLists.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray contents(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)DpkgFileLists::holdsPath(contents, "/usr/share/applications/editor.desktop");
    (void)DpkgFileLists::holdsPath(contents, contents.left(64));
    (void)DpkgFileLists::packageOfListName(QString::fromUtf8(contents.left(256)));
    return 0;
}
