#include "Views/RunningAppsList/Drag/WindowRowDrag.hpp"

#include "Views/RunningAppsState.hpp"

#include <QLabel>
#include <QMimeData>

namespace quaymark {

namespace WindowRowDrag {

NativeItemDragOverlay overlay(QPointer<RunningAppsState> state, const WindowInfo& window, QString title, QFont font)
{
    NativeItemDragOverlay result;
    result.activate = [state, window] {
        if (state)
            state->activate(window);
    };
    result.beginDrag = [id = window.id] {
        auto* data = new QMimeData;
        data->setData(windowMimeType, QByteArray::number(id));
        return data;
    };
    result.preview = [title, font] {
        auto* label = new QLabel(title);
        label->setFont(font);
        label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        return label;
    };
    return result;
}

std::optional<quint32> windowID(const QMimeData& data)
{
    if (!data.hasFormat(windowMimeType))
        return std::nullopt;
    bool ok = false;
    const quint32 id = data.data(windowMimeType).toUInt(&ok);
    return ok ? std::optional<quint32>(id) : std::nullopt;
}

} // namespace WindowRowDrag

} // namespace quaymark
