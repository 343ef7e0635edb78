// libFuzzer target of the file manager's window locations (FileManager1's OpenWindowsWithLocations
// as a map: lines starting "#" name a window, the others are its locations).

#include "Freedesktop/Files/FileManagerReveal.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark::platform;
    QMap<QString, QStringList> value;
    QString window;
    for (const QString& line : QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(u'\n')) {
        if (line.startsWith(u'#'))
            window = line.mid(1);
        else
            value[window] << line;
    }
    const QList<FileManagerWindow> windows = FileManagerReveal::windowsOf(value);
    if (windows.size() > FileManagerReveal::maximumWindows)
        std::abort();
    for (const FileManagerWindow& shown : windows) {
        // Every window kept has a folder, each an absolute local path.
        if (shown.locations.isEmpty() || shown.locations.size() > FileManagerReveal::maximumLocations)
            std::abort();
        for (const QUrl& location : shown.locations)
            if (!location.isLocalFile() || !location.toLocalFile().startsWith(u'/'))
                std::abort();
    }
    return 0;
}
