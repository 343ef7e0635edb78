#include "Support/RunningAppsList/MainPanelIconFrames.hpp"

#include "Support/RunningAppsList/IconFlight.hpp"

namespace quaymark {

namespace MainPanelIconFrames {

ScreenFrameBoxes<QString>& apps()
{
    static auto* boxes = new ScreenFrameBoxes<QString>;
    return *boxes;
}

ScreenFrameBoxes<QUuid>& shortcuts()
{
    static auto* boxes = new ScreenFrameBoxes<QUuid>;
    return *boxes;
}

std::optional<QRectF> frame(const QString& appPath, const QList<ShortcutItem>& shortcutItems,
                            const QSet<QUuid>& uncommonShortcutIDs)
{
    const QString key = IconFlight::normalizedPath(appPath);
    if (const std::optional<QRectF> tile = apps().screenFrame(key))
        return tile;
    for (const ShortcutItem& shortcut : shortcutItems) {
        if (shortcut.kind != ShortcutKind::app || uncommonShortcutIDs.contains(shortcut.id))
            continue;
        if (IconFlight::normalizedPath(shortcut.value) == key)
            return shortcuts().screenFrame(shortcut.id);
    }
    return std::nullopt;
}

std::optional<QString> tileKey(const QString& appPath, const QList<RunningAppInfo>& runningApps,
                               const QHash<QString, QUuid>& shortcutIDsByPath)
{
    const QString key = IconFlight::normalizedPath(appPath);
    for (const RunningAppInfo& app : runningApps) {
        if (!app.bundleURL || IconFlight::normalizedPath(app.bundleURL->isLocalFile() ? app.bundleURL->toLocalFile() : app.bundleURL->path()) != key)
            continue;
        const auto linked = shortcutIDsByPath.constFind(key);
        if (linked != shortcutIDsByPath.cend())
            return QStringLiteral("s:") + linked->toString(QUuid::WithoutBraces).toUpper();
        return QStringLiteral("a:") + app.id;
    }
    const auto shortcut = shortcutIDsByPath.constFind(key);
    if (shortcut != shortcutIDsByPath.cend())
        return QStringLiteral("s:") + shortcut->toString(QUuid::WithoutBraces).toUpper();
    return std::nullopt;
}

} // namespace MainPanelIconFrames

} // namespace quaymark
