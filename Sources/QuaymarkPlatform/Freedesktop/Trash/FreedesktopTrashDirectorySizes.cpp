#include "Freedesktop/Trash/FreedesktopTrashDirectorySizes.hpp"

#include <QByteArrayView>

namespace quaymark::platform {

namespace {

// A non-negative decimal number of at most 18 digits (well inside 64 bits).
std::optional<qint64> decimal(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

FreedesktopTrashDirectorySizes FreedesktopTrashDirectorySizes::parse(const QByteArray& bytes)
{
    FreedesktopTrashDirectorySizes sizes;
    if (bytes.size() > maximumBytes)
        return sizes;
    int lines = 0;
    for (const QByteArray& rawLine : bytes.split('\n')) {
        if (++lines > maximumEntries)
            break;
        const QByteArrayView line = rawLine.endsWith('\r') ? QByteArrayView(rawLine).chopped(1) : QByteArrayView(rawLine);
        const qsizetype first = line.indexOf(' ');
        if (first <= 0)
            continue;
        const qsizetype second = line.indexOf(' ', first + 1);
        if (second <= first + 1 || second + 1 >= line.size())
            continue;
        const auto size = decimal(line.first(first));
        const auto modified = decimal(line.sliced(first + 1, second - first - 1));
        if (!size || !modified)
            continue;
        const QByteArray name = QByteArray::fromPercentEncoding(line.sliced(second + 1).toByteArray());
        // Only a plain entry name of files/ is a trashed folder.
        if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\0'))
            continue;
        sizes.m_entries.insert(name, Entry{*size, *modified});
    }
    return sizes;
}

std::optional<qint64> FreedesktopTrashDirectorySizes::currentSize(const QByteArray& name, qint64 infoModifiedSeconds) const
{
    const auto found = m_entries.constFind(name);
    if (found == m_entries.cend() || found->infoModifiedSeconds != infoModifiedSeconds)
        return std::nullopt;
    return found->bytes;
}

} // namespace quaymark::platform
