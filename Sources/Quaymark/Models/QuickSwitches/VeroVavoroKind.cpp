#include "Models/QuickSwitches/VeroVavoroKind.hpp"

namespace quaymark {

QString toRaw(VeroVavoroKind kind)
{
    switch (kind) {
    case VeroVavoroKind::hideDesktop: return QStringLiteral("hideDesktop");
    case VeroVavoroKind::darkMode: return QStringLiteral("darkMode");
    case VeroVavoroKind::mute: return QStringLiteral("mute");
    case VeroVavoroKind::nightShift: return QStringLiteral("nightShift");
    case VeroVavoroKind::autohideDock: return QStringLiteral("autohideDock");
    case VeroVavoroKind::autohideMenuBar: return QStringLiteral("autohideMenuBar");
    case VeroVavoroKind::hiddenFiles: return QStringLiteral("hiddenFiles");
    case VeroVavoroKind::muteMicrophone: return QStringLiteral("muteMicrophone");
    case VeroVavoroKind::backNoises: return QStringLiteral("backNoises");
    case VeroVavoroKind::keyboardScreenCleanMode: return QStringLiteral("keyboardScreenCleanMode");
    case VeroVavoroKind::keepScreenAwake: return QStringLiteral("keepScreenAwake");
    case VeroVavoroKind::reduceSystemMotion: return QStringLiteral("reduceSystemMotion");
    }
    return {};
}

} // namespace quaymark
