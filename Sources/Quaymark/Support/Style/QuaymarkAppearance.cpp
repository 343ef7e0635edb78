#include "Support/Style/QuaymarkAppearance.hpp"


#include <QApplication>
#include <QWidget>

#include <utility>
#include <vector>

namespace quaymark {

QuaymarkAppearance& QuaymarkAppearance::shared()
{
    static QuaymarkAppearance* instance = new QuaymarkAppearance();
    return *instance;
}

QuaymarkAppearance::QuaymarkAppearance()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_platformDark = m_systemDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    update();
}

void QuaymarkAppearance::applyTheme(QuaymarkTheme theme)
{
    m_theme = theme;
    update();
}

void QuaymarkAppearance::setSystemDark(bool dark)
{
    m_systemDark = dark;
    update();
}

void QuaymarkAppearance::setIncreasedContrast(bool increased)
{
    m_increasedContrast = increased;
    update();
}

void QuaymarkAppearance::setAccent(const QColor& accent)
{
    m_accent = accent;
    update();
}

QuaymarkColorEnvironment QuaymarkAppearance::environment() const
{
    QuaymarkColorEnvironment environment;
    switch (m_theme) {
    case QuaymarkTheme::system:
        environment.dark = m_systemDark;
        break;
    case QuaymarkTheme::light:
        environment.dark = false;
        break;
    case QuaymarkTheme::dark:
        environment.dark = true;
        break;
    }
    environment.increasedContrast = m_increasedContrast;
    environment.accent = m_accent;
    return environment;
}

QuaymarkColorEnvironment QuaymarkAppearance::currentEnvironment()
{
    return QuaymarkColorEnvironment::current();
}

void QuaymarkAppearance::update()
{
    const QuaymarkColorEnvironment next = environment();
    const bool looksOtherwise = !(next == QuaymarkColorEnvironment::current());
    QuaymarkColorEnvironment::publish(next);
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (!m_paletteReplaced)
            m_platformDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
        // The platform's palette where it is as light or dark as the desktop asks; the theme's
        // otherwise (a desktop dark by its own settings under a toolkit that draws light): a
        // widget's default text is never black on a dark window.
        if (m_theme == QuaymarkTheme::system && m_platformDark == next.dark) {
            if (m_paletteReplaced) {
                // A palette without explicit roles gives the platform's palette back, as it is now.
                QApplication::setPalette(QPalette());
                m_paletteReplaced = false;
            }
        } else {
            QApplication::setPalette(palette(next));
            m_paletteReplaced = true;
        }
        // Colours resolve as they are drawn: every window shown draws again, an open drawer's
        // parts that follow no change of their own too.
        if (looksOtherwise)
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible())
                    window->update();
    }
    Q_EMIT changed();
}

QPalette QuaymarkAppearance::palette(const QuaymarkColorEnvironment& environment)
{
    namespace T = QuaymarkThemeColors;
    const auto c = [&](const QuaymarkThemeColor& color) { return color.resolve(environment); };
    // Translucent entries are composited over the window colour, since Qt roles are drawn opaque.
    const QColor window = c(T::windowBackground());
    const auto over = [&](const QuaymarkThemeColor& color) {
        const QColor top = c(color);
        return quaymarkBlend(window, top.alphaF(), QColor(top.red(), top.green(), top.blue()));
    };
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, over(T::primaryText()));
    palette.setColor(QPalette::Base, environment.dark ? c(T::contentBackground()) : over(QuaymarkSystemColors::textBackground()));
    palette.setColor(QPalette::AlternateBase, over(T::cardBackground()));
    palette.setColor(QPalette::Text, over(T::primaryText()));
    palette.setColor(QPalette::Button, over(T::elevatedBackground()));
    palette.setColor(QPalette::ButtonText, over(T::primaryText()));
    palette.setColor(QPalette::BrightText, environment.dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Highlight, c(T::controlAccent()));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, c(T::accentLink()));
    palette.setColor(QPalette::LinkVisited, c(T::accentLink()));
    palette.setColor(QPalette::ToolTipBase, over(T::elevatedBackground()));
    palette.setColor(QPalette::ToolTipText, over(T::primaryText()));
    palette.setColor(QPalette::PlaceholderText, over(T::tertiaryText()));
    palette.setColor(QPalette::Light, window.lighter(130));
    palette.setColor(QPalette::Midlight, window.lighter(115));
    palette.setColor(QPalette::Mid, over(T::controlBorder()));
    palette.setColor(QPalette::Dark, window.darker(150));
    palette.setColor(QPalette::Shadow, QColor(0, 0, 0, environment.dark ? 160 : 80));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, over(T::tertiaryText()));
    return palette;
}

namespace QuaymarkThemeBinding {

namespace {

// The palette roles a widget holds from the theme; one per widget, a direct child of it.
class ThemePaletteRoles final : public QObject {
public:
    explicit ThemePaletteRoles(QWidget* widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(QStringLiteral("QuaymarkThemePaletteRoles"));
        connect(&QuaymarkAppearance::shared(), &QuaymarkAppearance::changed, this, &ThemePaletteRoles::apply);
    }

    static ThemePaletteRoles* of(QWidget* widget)
    {
        auto* roles = widget->findChild<ThemePaletteRoles*>(QStringLiteral("QuaymarkThemePaletteRoles"),
                                                             Qt::FindDirectChildrenOnly);
        return roles ? roles : new ThemePaletteRoles(widget);
    }

    void set(QPalette::ColorRole role, const QuaymarkThemeColor& color)
    {
        const auto same = [role](const auto& entry) { return entry.first == role; };
        std::erase_if(m_roles, same);
        m_roles.emplace_back(role, color);
        apply();
    }

private:
    void apply()
    {
        const QuaymarkColorEnvironment environment = QuaymarkAppearance::currentEnvironment();
        QPalette palette = m_widget->palette();
        for (const auto& [role, color] : m_roles)
            palette.setColor(role, color.resolve(environment));
        m_widget->setPalette(palette);
    }

    QWidget* m_widget;
    std::vector<std::pair<QPalette::ColorRole, QuaymarkThemeColor>> m_roles;
};

} // namespace

void follow(QWidget* widget, std::function<void()> apply)
{
    if (!widget || !apply)
        return;
    apply();
    QObject::connect(&QuaymarkAppearance::shared(), &QuaymarkAppearance::changed, widget, std::move(apply));
}

void setColor(QWidget* widget, QPalette::ColorRole role, const QuaymarkThemeColor& color)
{
    if (widget)
        ThemePaletteRoles::of(widget)->set(role, color);
}

void repaintOnChange(QWidget* widget)
{
    if (widget)
        QObject::connect(&QuaymarkAppearance::shared(), &QuaymarkAppearance::changed, widget, qOverload<>(&QWidget::update));
}

} // namespace QuaymarkThemeBinding

namespace QuaymarkThemeTint {

QPalette tinted(const QPalette& inherited, const QuaymarkColorEnvironment& environment)
{
    if (!environment.dark)
        return inherited;
    QPalette palette = inherited;
    palette.setColor(QPalette::Highlight, environment.accentColor());
    return palette;
}

static void apply(QWidget* widget)
{
    const QPalette inherited = widget->parentWidget() ? widget->parentWidget()->palette() : QApplication::palette(widget);
    QPalette own = widget->palette();
    const QPalette next = tinted(inherited, QuaymarkAppearance::shared().environment());
    own.setColor(QPalette::Highlight, next.color(QPalette::Highlight));
    widget->setPalette(own);
}

void attach(QWidget* widget)
{
    QuaymarkThemeBinding::follow(widget, [widget] { apply(widget); });
}

} // namespace QuaymarkThemeTint

} // namespace quaymark
