// libFuzzer target of the Finder drawer's stored recent move targets (a JSON text a hand-edited or
// imported runtime store may hold): decoded, written back and decoded again, and a target
// remembered over them.

#include "Services/Finder/Operations/FinderDrawerRecentMoveTargets.hpp"

#include <QDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quaymark::FinderDrawerRecentMoveTargets;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QUrl> targets = FinderDrawerRecentMoveTargets::decode(text);
    if (targets.size() > FinderDrawerRecentMoveTargets::kMaximumTargets)
        __builtin_trap();
    for (const QUrl& target : targets) {
        if (!target.isLocalFile() || !QDir::isAbsolutePath(target.toLocalFile()))
            __builtin_trap();
    }
    if (FinderDrawerRecentMoveTargets::decode(FinderDrawerRecentMoveTargets::encode(targets)) != targets)
        __builtin_trap();
    const auto remembered = FinderDrawerRecentMoveTargets::remembered(targets, QUrl::fromLocalFile(QStringLiteral("/tmp/target")));
    if (remembered.size() > FinderDrawerRecentMoveTargets::kMaximumTargets || remembered.first() != QUrl::fromLocalFile(QStringLiteral("/tmp/target")))
        __builtin_trap();
    return 0;
}
