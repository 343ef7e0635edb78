#pragma once

#include <QByteArray>

#include <optional>

namespace quaymark::platform {

// The 20 bytes that name one accessibility element of a process by its element identifier, all
// little-endian: process id (4), zero (4), the marker 0x636F636F (4), element identifier (8).
namespace AccessibilityRemoteToken {

constexpr int size = 20;
constexpr quint32 marker = 0x636F636F;

struct Parts {
    qint32 pid = 0;
    quint64 elementID = 0;
    bool operator==(const Parts&) const = default;
};

QByteArray make(qint32 pid, quint64 elementID);
// None unless the bytes have the size, the zero word and the marker.
std::optional<Parts> parse(const QByteArray& token);

} // namespace AccessibilityRemoteToken
} // namespace quaymark::platform
