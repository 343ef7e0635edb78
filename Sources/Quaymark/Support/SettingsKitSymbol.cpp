#include "Support/SettingsKitSymbol.hpp"

namespace quaymark {

QPixmap settingsSymbolPixmap(const QString&, double, const QColor&, qreal)
{
    return {};
}

} // namespace quaymark
