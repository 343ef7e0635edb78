// libFuzzer target of the decoding of what a Wayland compositor sends about toplevels: a stream of
// title, app id, state array, output and done events for one toplevel, and screencopy buffer offers.

#include "Wayland/WaylandToplevelEvents.hpp"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace events = quaymark::platform::wayland_toplevel_events;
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
        quint32 word = 0;
        std::memcpy(&word, argument, std::min<size_t>(length, sizeof(word)));
        switch (kind % 8) {
        case 0: changes.title(text.constData()); break;
        case 1: changes.appId(text.constData()); break;
        case 2: (void)changes.states(length ? argument : nullptr, length); break;
        case 3: changes.enterOutput(word); break;
        case 4: changes.leaveOutput(word); break;
        case 5: changes.parent(word); break;
        case 6: (void)changes.done(); break;
        default: {
            quint32 words[4] = {};
            std::memcpy(words, argument, std::min<size_t>(length, sizeof(words)));
            if (const auto layout = quaymark::platform::wayland_screencopy::layout(words[0], words[1], words[2], words[3]))
                if (layout->bytes > quaymark::platform::wayland_screencopy::maximumBytes
                    || qint64(layout->stride) * layout->height != layout->bytes || layout->stride < layout->width * 4)
                    std::abort();
            break;
        }
        }
    }
    (void)changes.done();
    const auto& record = changes.current();
    if (record.title.size() > events::maximumTitleBytes || record.appId.size() > events::maximumAppIdBytes
        || record.outputs.size() > events::maximumOutputs)
        std::abort();
    for (const QChar c : record.title)
        if (c.category() == QChar::Other_Control)
            std::abort();
    return 0;
}
