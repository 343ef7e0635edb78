#pragma once

#include <QCryptographicHash>
#include <QString>

namespace quaymark {

// The base of a cached favicon's file names: the SHA-256 (hex) of the favicon's identity, so an
// address of any length gives a name of 64 characters.
inline QString browserTabFaviconDiskBaseName(const QString& identity)
{
    return QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace quaymark
