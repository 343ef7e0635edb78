#include "Views/SettingsDrawer/SettingsDrawerIcons.hpp"

#include "Services/SettingsDrawer/SettingsDrawerCatalog.hpp"

#include "Services/QuickSwitches/VeroVavoroItem.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QHideEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QTimer>

#include <array>

namespace quaymark {

namespace {

struct PaletteRow {
    int red, green, blue;
    std::initializer_list<const char*> ids;
};

const QHash<QString, QColor>& paletteTable()
{
    static const QHash<QString, QColor> table = [] {
        const std::array<PaletteRow, 14> rows{{
            {110, 110, 115, {"system-settings-home", "keyboard"}},
            {10, 132, 255, {"app-store", "language-region", "sharing", "time-machine", "users-groups", "internet-accounts", "icloud"}},
            {31, 31, 36, {"sleep", "lock-screen-action", "about", "desktop-dock", "appearance", "lock-screen", "wallet"}},
            {255, 59, 48, {"shut-down", "only-switch-mute", "only-switch-muteMicrophone"}},
            {255, 159, 10, {"restart", "transfer-reset", "login-items", "profiles", "passwords"}},
            {30, 155, 255, {"wifi", "bluetooth", "network", "accessibility", "spotlight", "displays", "airdrop-handoff",
                            "only-switch-hideDesktop", "only-switch-autohideDock", "only-switch-autohideMenuBar",
                            "only-switch-hiddenFiles", "only-switch-keyboardScreenCleanMode"}},
            {47, 117, 214, {"vpn", "privacy-security", "accessibility-permission", "screen-recording-permission",
                            "full-disk-access-permission"}},
            {53, 199, 89, {"battery"}},
            {52, 199, 89, {"date-time", "game-center", "game-controller"}},
            {255, 59, 87, {"notifications"}},
            {102, 85, 217, {"focus", "screen-time", "only-switch-darkMode", "only-switch-nightShift", "only-switch-backNoises"}},
            {25, 194, 209, {"wallpaper", "siri", "only-switch-reduceSystemMotion"}},
            {10, 61, 145, {"touch-id"}},
            {255, 179, 64, {"only-switch-keepScreenAwake"}},
        }};
        QHash<QString, QColor> colours;
        for (const PaletteRow& row : rows)
            for (const char* id : row.ids)
                colours.insert(QLatin1String(id), QColor::fromRgbF(row.red / 255.0f, row.green / 255.0f, row.blue / 255.0f));
        return colours;
    }();
    return table;
}

// The symbols the native tiles name of their own (their catalogue symbols).
// Every tile's symbol, and the glyphs' own symbols.
QStringList nativeItemSymbols()
{
    QStringList names;
    for (const SettingsDrawerItem& item : SettingsDrawerCatalog::items())
        names << item.symbolName;
    names << QStringLiteral("gearshape") << QStringLiteral("keyboard") << QStringLiteral("keyboard.fill")
          << QStringLiteral("sparkles");
    return names;
}

bool iconMapHas(const QString& name)
{
    const QuaymarkIconCatalogue& icons = QuaymarkIcons::catalogue();
    return icons.hasIcon(QuaymarkIconCatalogue::resolvedName(name)) || icons.hasIcon(name);
}

QColor white(double opacity)
{
    QColor colour(Qt::white);
    colour.setAlphaF(float(opacity));
    return colour;
}

// A template icon of `pointSize` tinted in `colour`, its top-left at `origin`; nothing when the
// icon map lacks it (the space stays empty).
void drawIcon(QPainter& painter, const QString& name, double pointSize, const QColor& colour, const QPointF& origin)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const std::optional<QImage> image = QuaymarkIcons::tintedImage(name, pointSize, colour, ratio);
    if (!image)
        return;
    painter.drawImage(QRectF(origin, QSizeF(pointSize, pointSize)), *image);
}

QRectF centredFrame(const QRectF& bounds, const QSizeF& size)
{
    return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(), size.height());
}

} // namespace

// --- palette ---------------------------------------------------------------------------------

const QSet<QString>& SettingsDrawerIconPalette::nativeItemIDs()
{
    static const QSet<QString> ids{
        QStringLiteral("login-items"), QStringLiteral("only-switch-keyboardScreenCleanMode"), QStringLiteral("control-center"),
        QStringLiteral("desktop-dock"), QStringLiteral("only-switch-reduceSystemMotion"), QStringLiteral("only-switch-autohideDock"),
        QStringLiteral("only-switch-autohideMenuBar"), QStringLiteral("only-switch-hideDesktop"), QStringLiteral("only-switch-hiddenFiles"),
        QStringLiteral("full-disk-access-permission"), QStringLiteral("storage"), QStringLiteral("accessibility-permission"),
        QStringLiteral("accessibility"), QStringLiteral("battery"), QStringLiteral("appearance"),
    };
    return ids;
}

const QHash<QString, QString>& SettingsDrawerIconPalette::nativeOverrides()
{
    static const QHash<QString, QString> overrides{
        {QStringLiteral("control-center"), QStringLiteral("menubar.rectangle")},
        {QStringLiteral("desktop-dock"), QStringLiteral("menubar.dock.rectangle")},
    };
    return overrides;
}

QStringList SettingsDrawerIconPalette::candidateSymbolNames()
{
    QStringList names = nativeItemSymbols();
    for (const VeroVavoroItem& item : VeroVavoroItem::catalog())
        names << item.symbolName << item.enabledSymbolName;
    for (const QString& symbol : nativeOverrides())
        names << symbol;
    return names;
}

QSet<QString> SettingsDrawerIconPalette::unsupportedSymbols(const QStringList& names, const std::function<bool(const QString&)>& hasSymbol)
{
    QSet<QString> unsupported;
    for (const QString& name : names)
        if (!name.isEmpty() && !unsupported.contains(name) && !hasSymbol(name))
            unsupported.insert(name);
    return unsupported;
}

const QSet<QString>& SettingsDrawerIconPalette::unsupportedNativeSymbols()
{
    static const QSet<QString> unsupported = unsupportedSymbols(candidateSymbolNames(), &iconMapHas);
    return unsupported;
}

QString SettingsDrawerIconPalette::nativeSymbol(const QString& itemID, const QString& fallback, const QSet<QString>& unsupported)
{
    const QString candidate = nativeOverrides().value(itemID, fallback);
    if (!unsupported.contains(candidate))
        return candidate;
    if (!unsupported.contains(fallback))
        return fallback;
    return QStringLiteral("gearshape");
}

QString SettingsDrawerIconPalette::nativeSymbol(const QString& itemID, const QString& fallback)
{
    // A fallback outside the names worked out at start is asked of the icon map directly.
    QSet<QString> unsupported = unsupportedNativeSymbols();
    if (!fallback.isEmpty() && !unsupported.contains(fallback) && !candidateSymbolNames().contains(fallback) && !iconMapHas(fallback))
        unsupported.insert(fallback);
    return nativeSymbol(itemID, fallback, unsupported);
}

QColor SettingsDrawerIconPalette::background(const QString& itemID)
{
    static const QColor grey = QColor::fromRgbF(142 / 255.0f, 142 / 255.0f, 147 / 255.0f);
    return paletteTable().value(itemID, grey);
}

// --- hand-drawn glyphs -----------------------------------------------------------------------

void SettingsDrawerCleanModeGlyph::paint(QPainter& painter, const QRectF& bounds) const
{
    // Top-trailing stack in 25 x 23: the keyboard, a small sparkle at its corner.
    const QRectF frame = centredFrame(bounds, {25, 23});
    constexpr double keyboardSize = 16.5;
    constexpr double sparkleSize = 8.5;
    drawIcon(painter, isOn ? QStringLiteral("keyboard.fill") : QStringLiteral("keyboard"), keyboardSize, white(0.92),
             QPointF(frame.right() - keyboardSize - 1.4, frame.top() + 2));
    drawIcon(painter, QStringLiteral("sparkles"), sparkleSize, white(0.95),
             QPointF(frame.right() - sparkleSize + 2.8, frame.top() - 1.8));
}

void SettingsDrawerDesktopIconsGlyph::paint(QPainter& painter, const QRectF& bounds) const
{
    const QRectF frame = centredFrame(bounds, {24, 23});
    constexpr double spacing = 2;
    const QSizeF screenSize(20, 13);
    const QSizeF standSize(8, 1.4);
    const double columnHeight = screenSize.height() + spacing + standSize.height();
    const double top = frame.center().y() - columnHeight / 2;
    const QRectF screen(frame.center().x() - screenSize.width() / 2, top, screenSize.width(), screenSize.height());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double lineWidth = 1.5;
    painter.setPen(QPen(white(0.7), lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(screen.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2), 2.4, 2.4);

    if (!isOn) {
        // The desktop's icons: two rows of three.
        constexpr double square = 2.6;
        constexpr double columnSpacing = 3.2;
        constexpr double rowSpacing = 2.5;
        const double gridWidth = 3 * square + 2 * columnSpacing;
        const double gridHeight = 2 * square + rowSpacing;
        const QPointF origin(screen.center().x() - gridWidth / 2, screen.center().y() - gridHeight / 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(0.78));
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 3; ++column)
                painter.drawRoundedRect(QRectF(origin.x() + column * (square + columnSpacing), origin.y() + row * (square + rowSpacing),
                                               square, square),
                                        0.8, 0.8);
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(white(0.7));
    painter.drawRoundedRect(QRectF(frame.center().x() - standSize.width() / 2, screen.bottom() + spacing, standSize.width(),
                                   standSize.height()),
                            1, 1);
    painter.restore();
}

void SettingsDrawerHiddenFilesGlyph::paint(QPainter& painter, const QRectF& bounds) const
{
    // Bottom-trailing stack in 25 x 23: the folder, an eye badge cut into its corner.
    const QRectF frame = centredFrame(bounds, {25, 23});
    constexpr double folderSize = 24;
    drawIcon(painter, QStringLiteral("folder"), folderSize, white(0.9),
             QPointF(frame.right() - folderSize - 1, frame.bottom() - folderSize - 0.8));

    constexpr double eyeSize = 13;
    constexpr double padding = 1.5;
    constexpr double badgeSize = eyeSize + 2 * padding;
    const QRectF badge(frame.right() - badgeSize + 2.4, frame.bottom() - badgeSize + 1.6, badgeSize, badgeSize);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawEllipse(badge);
    painter.restore();
    drawIcon(painter, isOn ? QStringLiteral("eye") : QStringLiteral("eye-closed"), eyeSize, white(0.95),
             badge.topLeft() + QPointF(padding, padding));
}

// --- the glyph of a tile -----------------------------------------------------------------------

SettingsDrawerIconGlyph::SettingsDrawerIconGlyph(QString itemID, QString title, QString symbolName, bool isSwitchOn,
                                                 SettingsDrawerIconStyle style, QWidget* parent)
    : QWidget(parent)
    , m_itemID(std::move(itemID))
    , m_symbolName(std::move(symbolName))
    , m_isSwitchOn(isSwitchOn)
    , m_style(std::move(style))
{
    setObjectName(QStringLiteral("SettingsDrawerIconGlyph"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(title);
}

SettingsDrawerIconGlyph::Kind SettingsDrawerIconGlyph::kindFor(const QString& itemID)
{
    if (itemID == QLatin1String("only-switch-hideDesktop"))
        return Kind::desktopIcons;
    if (itemID == QLatin1String("only-switch-hiddenFiles"))
        return Kind::hiddenFiles;
    if (itemID == QLatin1String("only-switch-keyboardScreenCleanMode"))
        return Kind::cleanMode;
    if (SettingsDrawerIconPalette::nativeItemIDs().contains(itemID))
        return Kind::nativeSymbol;
    return Kind::lineIcon;
}

QString SettingsDrawerIconGlyph::drawnSymbolName() const
{
    switch (kind()) {
    case Kind::nativeSymbol:
        return SettingsDrawerIconPalette::nativeSymbol(m_itemID, m_symbolName);
    case Kind::lineIcon:
        return m_symbolName;
    case Kind::desktopIcons:
    case Kind::hiddenFiles:
    case Kind::cleanMode:
        break;
    }
    return {};
}

void SettingsDrawerIconGlyph::setSwitchOn(bool on)
{
    if (m_isSwitchOn == on)
        return;
    m_isSwitchOn = on;
    update();
}

void SettingsDrawerIconGlyph::setSymbolName(const QString& name)
{
    if (m_symbolName == name)
        return;
    m_symbolName = name;
    update();
}

void SettingsDrawerIconGlyph::setStyle(const SettingsDrawerIconStyle& style)
{
    if (m_style == style)
        return;
    m_style = style;
    update();
}

QSize SettingsDrawerIconGlyph::sizeHint() const
{
    const int side = int(std::ceil(std::max(m_style.symbolSize, 25.0)));
    return {side, side};
}

void SettingsDrawerIconGlyph::paint(QPainter& painter, const QRectF& frame) const
{
    painter.save();
    painter.translate(m_style.symbolOffset);
    switch (kind()) {
    case Kind::desktopIcons:
        SettingsDrawerDesktopIconsGlyph{m_isSwitchOn}.paint(painter, frame);
        break;
    case Kind::hiddenFiles:
        SettingsDrawerHiddenFilesGlyph{m_isSwitchOn, m_style.background}.paint(painter, frame);
        break;
    case Kind::cleanMode:
        SettingsDrawerCleanModeGlyph{m_isSwitchOn}.paint(painter, frame);
        break;
    case Kind::nativeSymbol:
    case Kind::lineIcon: {
        const double size = m_style.symbolSize;
        drawIcon(painter, drawnSymbolName(), size, m_style.foreground, centredFrame(frame, {size, size}).topLeft());
        break;
    }
    }
    painter.restore();
}

void SettingsDrawerIconGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paint(painter, QRectF(rect()));
}

// --- the action switch -------------------------------------------------------------------------

SettingsDrawerActionSwitch::SettingsDrawerActionSwitch(bool isOn, bool isBusy, QWidget* parent)
    : QWidget(parent)
    , m_isOn(isOn)
    , m_isBusy(isBusy)
{
    setObjectName(QStringLiteral("SettingsDrawerActionSwitch"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The tile carries the label; the switch itself says nothing to assistive tools.
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

QColor SettingsDrawerActionSwitch::activeTrackColor()
{
    return QuaymarkThemeColors::controlAccent().resolve();
}

void SettingsDrawerActionSwitch::setOn(bool on)
{
    if (m_isOn == on)
        return;
    m_isOn = on;
    update();
}

void SettingsDrawerActionSwitch::setBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    m_isBusy = busy;
    updateSpinner();
    update();
}

bool SettingsDrawerActionSwitch::isSpinning() const
{
    return m_spinnerTimer && m_spinnerTimer->isActive();
}

QRectF SettingsDrawerActionSwitch::knobRect(const QSizeF& size, bool isOn)
{
    const double y = (size.height() - kKnobSize) / 2;
    const double x = isOn ? size.width() - kKnobPadding - kKnobSize : kKnobPadding;
    return QRectF(x, y, kKnobSize, kKnobSize);
}

QSize SettingsDrawerActionSwitch::sizeHint() const
{
    return {36, 20};
}

void SettingsDrawerActionSwitch::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateSpinner();
}

void SettingsDrawerActionSwitch::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateSpinner();
}

void SettingsDrawerActionSwitch::updateSpinner()
{
    // The spinner's timer runs only while it can be seen.
    const bool wanted = m_isBusy && isVisible();
    if (!wanted) {
        if (m_spinnerTimer)
            m_spinnerTimer->stop();
        return;
    }
    if (!m_spinnerTimer) {
        m_spinnerTimer = new QTimer(this);
        m_spinnerTimer->setInterval(80);
        connect(m_spinnerTimer, &QTimer::timeout, this, [this] {
            m_spinnerStep = (m_spinnerStep + 1) % 12;
            update();
        });
    }
    m_spinnerTimer->start();
}

void SettingsDrawerActionSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    QColor off = QuaymarkSystemColors::label().resolve();
    off.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_isOn ? activeTrackColor() : off);
    const double radius = std::min(kTrackRadius, track.height() / 2);
    painter.drawRoundedRect(track, radius, radius);

    const QRectF knob = knobRect(track.size(), m_isOn);
    QColor shadow(Qt::black);
    shadow.setAlphaF(0.1f);
    painter.setBrush(shadow);
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(white(0.98));
    painter.drawEllipse(knob);

    if (m_isBusy) {
        // A small spinner on the knob: twelve spokes, the newest darkest.
        const QPointF centre = knob.center();
        const double outer = kKnobSize * 0.55 / 2;
        const double inner = outer * 0.45;
        for (int spoke = 0; spoke < 12; ++spoke) {
            const int age = (m_spinnerStep - spoke + 12) % 12;
            QColor colour(Qt::black);
            colour.setAlphaF(float(0.75 - age * 0.05));
            painter.setPen(QPen(colour, 1.1, Qt::SolidLine, Qt::RoundCap));
            const double angle = spoke * M_PI / 6;
            const QPointF direction(std::sin(angle), -std::cos(angle));
            painter.drawLine(centre + direction * inner, centre + direction * outer);
        }
    }
}

} // namespace quaymark
