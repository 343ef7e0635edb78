#include "Platform/Workspace/DisplayUUID.hpp"

#include <QRegularExpression>
#include <QUuid>

namespace quaymark::platform::DisplayUUID {

QString nameBased(const QByteArray& name)
{
    // The program's own namespace for display names.
    static const QUuid kDisplayNamespace(QStringLiteral("6B1F3C2E-8D4A-5E71-9C0B-2F6A4D8E1B37"));
    return QUuid::createUuidV5(kDisplayNamespace, name).toString(QUuid::WithoutBraces).toUpper();
}

bool isWellFormed(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return pattern.match(text).hasMatch();
}

} // namespace quaymark::platform::DisplayUUID
