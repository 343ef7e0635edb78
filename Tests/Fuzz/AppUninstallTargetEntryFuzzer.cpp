// libFuzzer target of the uninstaller's reading of a desktop entry: how the application was
// installed, what is moved and the command that removes a package.

#include "Services/AppUninstall/Scan/AppUninstallTargetReader.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray contents(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const AppUninstallRoots roots = AppUninstallRoots::underHome(QStringLiteral("/home/u"));
    for (const char* path : {"/home/u/.local/share/applications/fuzz.desktop", "/var/lib/flatpak/exports/share/applications/fuzz.desktop",
                             "/var/lib/snapd/desktop/applications/fuzz_fuzz.desktop"}) {
        AppUninstallTarget target;
        target.id = QString::fromLatin1(path);
        target.name = QStringLiteral("Fuzz");
        target.appURL = QUrl::fromLocalFile(target.id);
        (void)AppUninstallTargetReader::fromEntry(target, contents, roots, std::nullopt);
    }
    return 0;
}
