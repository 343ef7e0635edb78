#include "Services/TabMoves/ChromeTabMoveKeyboardAdapter.hpp"

#include "Platform/Workspace/KeyEvents.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/TabMoves/ChromeTabMoveScriptAdapter.hpp"

#include <cstdlib>

namespace quaymark {

using platform::KeyEvent;
using platform::KeyModifier;
namespace Key = platform::VirtualKey;

ChromeTabMoveKeyboardAdapter::ChromeTabMoveKeyboardAdapter(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

bool ChromeTabMoveKeyboardAdapter::isChromeFrontmost(qint32 chromePid) const
{
    const auto front = m_deps.workspace ? m_deps.workspace->frontmostApplication() : std::nullopt;
    return front && front->pid == chromePid;
}

bool ChromeTabMoveKeyboardAdapter::reorder(const ChromeResolvedTabMove& move, const ChromeTabMoveScriptAdapter& script) const
{
    if (m_deps.clock->monotonic() >= move.deadline)
        return false;
    const int distance = move.expectedIndex - (move.sourceIndex + 1);
    if (distance == 0)
        return true;
    if (!postMoveShortcuts(distance, move.deadline, move.ownerPID))
        return false;
    return script.waitForExpectedLocation(move);
}

bool ChromeTabMoveKeyboardAdapter::postMoveShortcuts(int distance, Duration deadline, qint32 chromePid) const
{
    auto* keys = m_deps.keyEvents.get();
    if (!keys || chromePid <= 0)
        return false;
    if (distance == 0)
        return true;
    constexpr quint64 control = static_cast<quint64>(KeyModifier::Control);
    constexpr quint64 controlShift = control | static_cast<quint64>(KeyModifier::Shift);
    constexpr quint64 controlShiftFn = controlShift | static_cast<quint64>(KeyModifier::Function);
    const quint16 arrow = distance > 0 ? Key::DownArrow : Key::UpArrow;
    const KeyEvent press[] = {
        {Key::Control, true, control, {}},         {Key::Shift, true, controlShift, {}},
        {Key::Function, true, controlShiftFn, {}}, {arrow, true, controlShiftFn, {}},
        {arrow, false, controlShiftFn, {}},        {Key::Function, false, controlShift, {}},
        {Key::Shift, false, control, {}},          {Key::Control, false, 0, {}},
    };
    // Releases, to Chrome alone, the keys held down when a sequence stops after `posted` events:
    // the down at k is undone by the up at 7 - k.
    const auto release = [&](int posted) {
        for (int k = 3; k >= 0; --k) {
            if (k < posted && 7 - k >= posted)
                keys->post({press[k].virtualKey, false, 0, {}}, chromePid);
        }
    };
    for (int repetition = 0; repetition < std::abs(distance); ++repetition) {
        if (m_deps.clock->monotonic() >= deadline)
            return false;
        for (int i = 0; i < 8; ++i) {
            // Keys meant for Chrome never reach whatever came to the front meanwhile.
            if (!isChromeFrontmost(chromePid) || !keys->post(press[i], chromePid)) {
                release(i);
                return false;
            }
        }
    }
    return true;
}

} // namespace quaymark
