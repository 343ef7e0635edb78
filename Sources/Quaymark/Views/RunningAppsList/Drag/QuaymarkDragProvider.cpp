#include "Views/RunningAppsList/Drag/QuaymarkDragProvider.hpp"

#include "Models/Shortcuts/ShortcutDragPayload.hpp"
#include "Models/StandardizedPath.hpp"

#include <QFileInfo>

namespace quaymark {

namespace {

// A dragged identifier is a short text; anything longer is no identifier of ours.
constexpr qsizetype kMaximumIdentifierBytes = 4096;

} // namespace

QString QuaymarkDragProvider::launchpadAppDragText(const LaunchpadAppDragPayload& payload, QuaymarkDragSession& session)
{
    session.publishLaunchpadAppDrag(payload);
    return payload.dragText();
}

std::unique_ptr<QMimeData> QuaymarkDragProvider::appPasteboardItem(const LaunchpadAppDragPayload& payload,
                                                                   QuaymarkDragSession& session)
{
    const QString text = launchpadAppDragText(payload, session);
    auto data = std::make_unique<QMimeData>();
    data->setData(QuaymarkPasteboardTypes::plainText, text.toUtf8());
    data->setData(QuaymarkPasteboardTypes::launchpadApp, text.toUtf8());
    return data;
}

std::optional<LaunchpadAppDragPayload> QuaymarkDragProvider::runningAppPayload(const RunningAppInfo& app)
{
    if (!app.bundleURL || !app.bundleURL->isLocalFile())
        return std::nullopt;
    const QString path = standardizedPath(*app.bundleURL);
    if (!applicationBundleExtensions.contains(QFileInfo(path).suffix().toLower()))
        return std::nullopt;
    return LaunchpadAppDragPayload{app.id, app.name, app.bundleIdentifier, path};
}

std::unique_ptr<QMimeData> QuaymarkDragProvider::runningAppPasteboardItem(const RunningAppInfo& app,
                                                                          QuaymarkDragSession& session)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QuaymarkPasteboardTypes::runningApp, app.id.toUtf8());
    if (const std::optional<LaunchpadAppDragPayload> payload = runningAppPayload(app)) {
        const QByteArray text = launchpadAppDragText(*payload, session).toUtf8();
        data->setData(QuaymarkPasteboardTypes::plainText, text);
        data->setData(QuaymarkPasteboardTypes::launchpadApp, text);
    }
    return data;
}

std::unique_ptr<QMimeData> QuaymarkDragProvider::shortcutPasteboardItem(const QUuid& id)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(QuaymarkPasteboardTypes::plainText, ShortcutDragPayload::plainText(id).toUtf8());
    data->setData(QuaymarkPasteboardTypes::shortcut, ShortcutDragPayload::entryBytes(id));
    return data;
}

std::optional<LaunchpadAppDragPayload> QuaymarkDragProvider::launchpadAppPayload(const QString& text)
{
    return LaunchpadAppDragPayload::fromDragText(text);
}

std::optional<LaunchpadAppDragPayload> QuaymarkDragProvider::launchpadAppPayload(const QMimeData& data)
{
    if (!data.hasFormat(QuaymarkPasteboardTypes::launchpadApp))
        return std::nullopt;
    return LaunchpadAppDragPayload::fromDragTextBytes(data.data(QuaymarkPasteboardTypes::launchpadApp));
}

std::optional<QString> QuaymarkDragProvider::runningAppString(const QMimeData& data)
{
    if (!data.hasFormat(QuaymarkPasteboardTypes::runningApp))
        return std::nullopt;
    const QByteArray bytes = data.data(QuaymarkPasteboardTypes::runningApp);
    if (bytes.size() > kMaximumIdentifierBytes)
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

std::optional<QUuid> QuaymarkDragProvider::shortcutID(const QMimeData& data)
{
    if (!data.hasFormat(QuaymarkPasteboardTypes::shortcut))
        return std::nullopt;
    return ShortcutDragPayload::idFromEntry(data.data(QuaymarkPasteboardTypes::shortcut));
}

} // namespace quaymark
