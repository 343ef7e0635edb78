#include "Views/RunningAppsList/Drag/QuaymarkDragProvider.hpp"

namespace quaymark {

std::unique_ptr<QMimeData> QuaymarkDragProvider::runningAppPasteboardItem(const RunningAppInfo& app)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(quaymarkRunningAppType, app.id.toUtf8());
    return data;
}

std::optional<QString> QuaymarkDragProvider::runningAppString(const QMimeData& data)
{
    if (!data.hasFormat(quaymarkRunningAppType))
        return std::nullopt;
    return QString::fromUtf8(data.data(quaymarkRunningAppType));
}

} // namespace quaymark
