// libFuzzer target of the decoding of what KDE Plasma's window list sends about one window beside
// libwayland's typing: texts (title, app id, resource and icon names, uuid), the state bit set, the
// frame, the pid and the virtual desktops entered and left, then done.

#include "Wayland/WaylandToplevelEvents.hpp"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace events = quaymark::platform::plasma_window_events;
    namespace texts = quaymark::platform::wayland_toplevel_events;
    quaymark::platform::WaylandToplevelChanges changes;
    size_t at = 0;
    // Each event: a kind byte, a length byte, then that many bytes of its argument.
    while (at + 2 <= size) {
        const uint8_t kind = data[at];
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        const uint8_t* argument = data + at + 2;
        at += 2 + length;
        // Strings arrive NUL-terminated, as libwayland hands them.
        const QByteArray text(reinterpret_cast<const char*>(argument), qsizetype(length));
        quint32 words[4] = {};
        std::memcpy(words, argument, std::min<size_t>(length, sizeof(words)));
        switch (kind % 11) {
        case 0: changes.title(text.constData()); break;
        case 1: changes.appId(text.constData()); break;
        case 2: changes.resourceName(text.constData()); break;
        case 3: changes.iconName(text.constData()); break;
        case 4: changes.uuid(text.constData()); break;
        case 5: changes.plasmaStates(words[0]); break;
        case 6: changes.geometry(qint32(words[0]), qint32(words[1]), words[2], words[3]); break;
        case 7: changes.pid(words[0]); break;
        case 8: changes.enterDesktop(text.constData()); break;
        case 9: changes.leaveDesktop(text.constData()); break;
        default: (void)changes.done(); break;
        }
    }
    (void)changes.done();
    const auto& record = changes.current();
    if (record.pid < 0 || quint32(record.pid) > events::maximumPid)
        std::abort();
    if (!record.geometry.isNull()
        && (record.geometry.width() <= 0 || record.geometry.height() <= 0 || record.geometry.width() > events::maximumExtent
            || record.geometry.height() > events::maximumExtent || std::abs(qint64(record.geometry.x())) > events::maximumExtent
            || std::abs(qint64(record.geometry.y())) > events::maximumExtent))
        std::abort();
    if (record.desktops.size() > events::maximumDesktops || record.uuid.size() > events::maximumUuidBytes
        || record.resourceName.size() > texts::maximumAppIdBytes || record.iconName.size() > texts::maximumAppIdBytes)
        std::abort();
    for (qsizetype i = 0; i < record.desktops.size(); ++i) {
        if (record.desktops.at(i).isEmpty() || record.desktops.at(i).size() > events::maximumDesktopIdBytes
            || record.desktops.indexOf(record.desktops.at(i)) != i)
            std::abort();
    }
    return 0;
}
