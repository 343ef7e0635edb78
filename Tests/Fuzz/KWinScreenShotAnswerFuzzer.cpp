// libFuzzer target of the reading of KWin's answer to a window picture request: the answer's
// entries in any type and value, checked before the pipe is read.

#include "Wayland/KWinScreenShotAnswer.hpp"

#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace shot = quaymark::platform::kwin_screenshot;
    const char* const keys[] = {"type", "width", "height", "stride", "format", "scale"};
    QVariantMap answer;
    size_t at = 0;
    // Each entry: a key byte, a type byte, then eight bytes of its value (a string takes that many).
    while (at + 10 <= size) {
        const QString key = QString::fromLatin1(keys[data[at] % std::size(keys)]);
        const uint8_t type = data[at + 1];
        quint64 word = 0;
        std::memcpy(&word, data + at + 2, sizeof(word));
        at += 10;
        switch (type % 7) {
        case 0: answer.insert(key, quint32(word)); break;
        case 1: answer.insert(key, qint32(word)); break;
        case 2: answer.insert(key, word); break;
        case 3: answer.insert(key, qint64(word)); break;
        case 4: answer.insert(key, double(qint64(word))); break;
        case 5: answer.insert(key, word % 2 ? QStringLiteral("raw") : QStringLiteral("png")); break;
        default: {
            const size_t length = std::min<size_t>(word % 32, size - at);
            answer.insert(key, QString::fromUtf8(reinterpret_cast<const char*>(data + at), qsizetype(length)));
            at += length;
            break;
        }
        }
    }
    QString why;
    const auto layout = shot::layout(answer, &why);
    if (layout) {
        if (layout->width <= 0 || layout->height <= 0 || layout->width > shot::maximumSide || layout->height > shot::maximumSide
            || layout->stride < qint64(layout->width) * 4 || layout->bytes != layout->stride * layout->height
            || layout->bytes > shot::maximumBytes)
            std::abort();
    } else if (why.isEmpty()) {
        std::abort();
    }
    return 0;
}
