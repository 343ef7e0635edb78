#include "Platform/Accessibility/AccessibilityRemoteToken.hpp"

#include <QtEndian>

namespace quaymark::platform::AccessibilityRemoteToken {

QByteArray make(qint32 pid, quint64 elementID)
{
    QByteArray token(size, '\0');
    auto* bytes = reinterpret_cast<uchar*>(token.data());
    qToLittleEndian<qint32>(pid, bytes);
    qToLittleEndian<quint32>(0, bytes + 4);
    qToLittleEndian<quint32>(marker, bytes + 8);
    qToLittleEndian<quint64>(elementID, bytes + 12);
    return token;
}

std::optional<Parts> parse(const QByteArray& token)
{
    if (token.size() != size)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const uchar*>(token.constData());
    if (qFromLittleEndian<quint32>(bytes + 4) != 0 || qFromLittleEndian<quint32>(bytes + 8) != marker)
        return std::nullopt;
    return Parts{qFromLittleEndian<qint32>(bytes), qFromLittleEndian<quint64>(bytes + 12)};
}

} // namespace quaymark::platform::AccessibilityRemoteToken
