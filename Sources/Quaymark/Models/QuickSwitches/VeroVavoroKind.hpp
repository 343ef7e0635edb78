#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace quaymark {

// The twelve quick switches, in catalogue order. The raw value is the case name.
enum class VeroVavoroKind {
    hideDesktop,
    darkMode,
    mute,
    nightShift,
    autohideDock,
    autohideMenuBar,
    hiddenFiles,
    muteMicrophone,
    backNoises,
    keyboardScreenCleanMode,
    keepScreenAwake,
    reduceSystemMotion,
};

inline constexpr std::array<VeroVavoroKind, 12> allVeroVavoroKinds{
    VeroVavoroKind::hideDesktop,     VeroVavoroKind::darkMode,        VeroVavoroKind::mute,
    VeroVavoroKind::nightShift,      VeroVavoroKind::autohideDock,    VeroVavoroKind::autohideMenuBar,
    VeroVavoroKind::hiddenFiles,     VeroVavoroKind::muteMicrophone,  VeroVavoroKind::backNoises,
    VeroVavoroKind::keyboardScreenCleanMode, VeroVavoroKind::keepScreenAwake, VeroVavoroKind::reduceSystemMotion,
};

QString toRaw(VeroVavoroKind kind);

inline size_t qHash(VeroVavoroKind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}

} // namespace quaymark
