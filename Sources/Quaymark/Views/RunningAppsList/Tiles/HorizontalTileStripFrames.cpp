// The strip's tiles in the main panel's frame registry.

#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include "Support/RunningAppsList/IconFlight.hpp"
#include "Support/RunningAppsList/MainPanelIconFrames.hpp"

namespace quaymark {

void HorizontalTileStrip::registerTileFrames()
{
    ScreenFrameBoxes<QString>& boxes = MainPanelIconFrames::apps();
    boxes.removeView(this);
    for (const RunningAppInfo& app : m_apps) {
        if (!app.bundleURL)
            continue;
        const QString path = app.bundleURL->isLocalFile() ? app.bundleURL->toLocalFile() : app.bundleURL->path();
        // Asked at each lookup, so a new layout or a moved window needs no registration.
        boxes.setBox(IconFlight::normalizedPath(path), this, [id = app.id](const QWidget& view) -> std::optional<QRectF> {
            const auto& strip = static_cast<const HorizontalTileStrip&>(view);
            const QStringList ids = strip.tileIDs();
            const qsizetype index = ids.indexOf(id);
            if (index < 0)
                return std::nullopt;
            return QRectF(strip.tileFrame(int(index)));
        });
    }
}

} // namespace quaymark
