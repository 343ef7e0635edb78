#include "Views/Settings/Dock/SettingsDetailLabel.hpp"

#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QResizeEvent>

namespace quaymark {

SettingsDetailLabel::SettingsDetailLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, QuaymarkThemeColors::secondaryText().resolve());
    setPalette(palette);
}

QSize SettingsDetailLabel::sizeHint() const
{
    return {2000, QLabel::sizeHint().height()};
}

QSize SettingsDetailLabel::minimumSizeHint() const
{
    return {60, fontMetrics().height()};
}

void SettingsDetailLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    const int needed = heightForWidth(event->size().width());
    if (needed > 0 && needed != minimumHeight())
        setMinimumHeight(needed);
}

} // namespace quaymark
