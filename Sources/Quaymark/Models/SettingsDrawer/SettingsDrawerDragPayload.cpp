#include "Models/SettingsDrawer/SettingsDrawerDragPayload.hpp"

#include <QMimeData>

namespace quaymark::SettingsDrawerDragPayload {

QMimeData* mimeData(const QString& id, const char* mimeType)
{
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(mimeType), id.toUtf8());
    return data;
}

} // namespace quaymark::SettingsDrawerDragPayload
