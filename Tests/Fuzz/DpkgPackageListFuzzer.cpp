// libFuzzer target of the program's reading of dpkg-query's answer to a search for the package
// owning a path.

#include "Services/AppUninstall/Scan/DpkgFileLists.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray contents(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)DpkgFileLists::packageOfSearchAnswer(contents, "/usr/share/applications/editor.desktop");
    (void)DpkgFileLists::packageOfSearchAnswer(contents, contents.left(64));
    (void)DpkgFileLists::searchPattern(contents.left(4096));
    return 0;
}
