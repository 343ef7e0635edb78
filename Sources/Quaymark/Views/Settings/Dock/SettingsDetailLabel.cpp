#include "Views/Settings/Dock/SettingsDetailLabel.hpp"

#include "Support/Style/QuaymarkThemeColors.hpp"

namespace quaymark {

SettingsDetailLabel::SettingsDetailLabel(const QString& text, QWidget* parent)
    : WrappedLabel(text, parent)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QuaymarkThemeColors::secondaryText().resolve());
    setPalette(palette);
}

} // namespace quaymark
