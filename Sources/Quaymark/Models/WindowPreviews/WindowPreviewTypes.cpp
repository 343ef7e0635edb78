#include "Models/WindowPreviews/WindowPreviewTypes.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

QString WindowPreviewSnapshot::displayTitle() const
{
    if (!title.isEmpty())
        return title;
    return QuaymarkL10n::string(QStringLiteral("window.untitled"), QStringLiteral("Untitled Window"));
}

QString rawValue(WindowPreviewAction action)
{
    switch (action) {
    case WindowPreviewAction::close: return QStringLiteral("close");
    case WindowPreviewAction::minimize: return QStringLiteral("minimize");
    case WindowPreviewAction::toggleFullscreen: return QStringLiteral("toggleFullscreen");
    }
    return {};
}

QString featureName(WindowPreviewAction action)
{
    switch (action) {
    case WindowPreviewAction::close:
        return QuaymarkL10n::string(QStringLiteral("feature.closeWindow"), QStringLiteral("Close Window"));
    case WindowPreviewAction::minimize:
        return QuaymarkL10n::string(QStringLiteral("feature.minimizeWindow"), QStringLiteral("Minimize Window"));
    case WindowPreviewAction::toggleFullscreen:
        return QuaymarkL10n::string(QStringLiteral("feature.toggleFullscreenWindow"), QStringLiteral("Toggle Full Screen"));
    }
    return {};
}

} // namespace quaymark
