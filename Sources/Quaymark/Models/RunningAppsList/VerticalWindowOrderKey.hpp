#pragma once

#include "Json/JsonCoding.hpp"

#include <QString>

namespace quaymark {

// One window in the user's window order of the vertical running-apps list.
struct VerticalWindowOrderKey {
    QString appID;
    qint32 ownerPID = 0;
    quint32 windowID = 0;

    bool operator==(const VerticalWindowOrderKey&) const = default;

    void encode(JsonObjectEncoder& e) const
    {
        e.encode(QStringLiteral("appID"), appID);
        e.encode(QStringLiteral("ownerPID"), ownerPID);
        e.encode(QStringLiteral("windowID"), windowID);
    }
    static VerticalWindowOrderKey decode(JsonObjectDecoder& d)
    {
        return {d.decode<QString>(QStringLiteral("appID")), d.decode<qint32>(QStringLiteral("ownerPID")),
                d.decode<quint32>(QStringLiteral("windowID"))};
    }
};

inline size_t qHash(const VerticalWindowOrderKey& key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.appID, key.ownerPID, key.windowID);
}

} // namespace quaymark
