#include "Qt/QtPaletteDesktopAppearance.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace quaymark::platform {

QtPaletteDesktopAppearance::QtPaletteDesktopAppearance(QObject* parent) : DesktopAppearance(parent)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    read();
    qApp->installEventFilter(this);
}

AppearancePreferences QtPaletteDesktopAppearance::preferences() const
{
    return AppearancePreferences{.colorScheme = m_scheme};
}

bool QtPaletteDesktopAppearance::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange && object == qApp)
        read();
    return false;
}

void QtPaletteDesktopAppearance::read()
{
    const QPalette palette = QGuiApplication::palette();
    if (palette.resolveMask() != 0)
        return;
    const ColorScheme next = palette.color(QPalette::Window).lightness() < 128 ? ColorScheme::Dark : ColorScheme::Light;
    if (next == m_scheme)
        return;
    m_scheme = next;
    Q_EMIT changed();
}

} // namespace quaymark::platform
