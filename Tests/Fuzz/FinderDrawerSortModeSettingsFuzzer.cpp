// libFuzzer target of the drawer's stored sort modes by folder (a JSON text a hand-edited or
// imported configuration may hold) and of the Dock preferences' stacks read from JSON.

#include "Services/Finder/FinderDrawerSortModeSettings.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace Settings = quaymark::FinderDrawerSortModeSettings;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    const QHash<QString, QString> modes = Settings::decodedModes(text);
    if (modes.size() > Settings::kMaximumStoredModes)
        __builtin_trap();
    // What is written back reads back the same.
    if (Settings::decodedModes(Settings::encodedModes(modes)) != modes)
        __builtin_trap();
    const QHash<QString, quaymark::FinderDrawerSortMode> dock = Settings::dockSortModes(bytes);
    if (dock.size() > Settings::kMaximumDockStacks)
        __builtin_trap();
    for (auto it = modes.constBegin(); it != modes.constEnd(); ++it)
        (void)Settings::resolve(it.key(), modes, dock, QStringLiteral("/home/u/Downloads"));
    return 0;
}
