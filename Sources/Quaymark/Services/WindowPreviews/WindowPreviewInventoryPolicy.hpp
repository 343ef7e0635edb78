#pragma once

#include "Models/Browsers/BrowserWindowInventoryCandidate.hpp"
#include "Models/WindowPreviews/WindowPreviewTypes.hpp"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// The pure rules of the window inventory: which window known only to the window server is a
// document window worth a preview, and the order the previews are listed in.
namespace WindowPreviewInventoryPolicy {

constexpr double minimumWindowSide = 100;
constexpr qint32 normalWindowLevel = 0;
constexpr quint64 documentTag = 0x1;
constexpr quint64 minimizedTag = 0x1000000000000000ULL;
constexpr quint64 fullscreenSpaceBit = 0x20;
// Its untitled windows known only to the window server are not documents.
inline const QString diaBundleIdentifier = QStringLiteral("company.thebrowser.dia");

bool isLargeEnough(const QRectF& frame);

bool acceptsWindowServerDocument(const BrowserWindowInventoryCandidate& cgWindow,
                                 const WindowPreviewWindowServerState& windowServerState,
                                 const std::optional<QString>& bundleIdentifier, const std::optional<QSet<quint64>>& spaceIDs,
                                 const QSet<quint64>& activeSpaceIDs, bool isApplicationHidden);

// By position in cgOrder (a window without one last) when cgOrder is not empty, then by owner
// process, then by window number.
QList<WindowPreviewSnapshot> stableOrder(QList<WindowPreviewSnapshot> snapshots, const QHash<quint32, int>& cgOrder);

// The cards as shown: the application's window in front (the first marked current) leads, the
// others keep their order.
QList<WindowPreviewSnapshot> frontFirst(QList<WindowPreviewSnapshot> snapshots);

// The title trimmed and cut before its last " - <appName>" (any letter case).
QString cleanedTitle(const QString& title, const QString& appName);

} // namespace WindowPreviewInventoryPolicy
} // namespace quaymark
