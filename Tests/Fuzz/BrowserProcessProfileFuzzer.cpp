// libFuzzer target of the reader of a browser process's command line and profile list (built and
// run by scripts/fuzz). The input is split at its first byte 0x01: a command line, then a list.

#include "Services/Browsers/Sessions/BrowserProcessProfile.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace P = quaymark::BrowserProcessProfile;
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\x01');
    const QByteArrayView commandLine = split < 0 ? input : input.first(split);
    const QByteArrayView list = split < 0 ? QByteArrayView() : input.sliced(split + 1);
    for (const bool gecko : {false, true}) {
        const auto own = P::ownProfile(commandLine, gecko);
        if (!own)
            continue;
        const bool folder = own->kind != P::OwnProfile::Kind::geckoName;
        if (own->value.size() > commandLine.size() || (folder && !own->value.isEmpty() && !own->value.startsWith('/')))
            __builtin_trap();
        // Where a spaced value may end: each a non-empty start of the value, the value first.
        const QList<QByteArray> candidates = P::spacedCandidates(*own);
        if (candidates.size() > P::maximumSpacedCandidates || (!candidates.isEmpty() && candidates.front() != own->value))
            __builtin_trap();
        for (const QByteArray& candidate : candidates)
            if (candidate.isEmpty() || !own->value.startsWith(candidate) || (folder && !candidate.startsWith('/')))
                __builtin_trap();
        if (own->kind == P::OwnProfile::Kind::geckoName) {
            const auto path = P::namedProfile(list, own->value);
            if (path && (path->isEmpty() || path->startsWith('/') || path->size() > list.size()))
                __builtin_trap();
        }
    }
    return 0;
}
