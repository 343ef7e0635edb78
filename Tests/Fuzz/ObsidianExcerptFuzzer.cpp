// libFuzzer target of the excerpt read from the start of an Obsidian note.

#include "Services/Notes/Obsidian/ObsidianVaultFiles.hpp"

#include <QTextBoundaryFinder>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QString> excerpt = ObsidianVaultFiles::excerpt(bytes, QStringLiteral("Ideas"));
    if (!excerpt)
        return 0;
    if (excerpt->isEmpty())
        __builtin_trap();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, *excerpt);
    int characters = 0;
    while (finder.toNextBoundary() >= 0)
        ++characters;
    if (characters > ObsidianVaultFiles::excerptCharacters)
        __builtin_trap();
    return 0;
}
