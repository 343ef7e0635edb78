#include "Views/SettingsDrawer/SettingsDrawerTile.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Menus/ActionMenuView.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Panel/List/DivedRunningIndicator.hpp"
#include "Views/SettingsDrawer/SettingsDrawerIcons.hpp"
#include "Views/SettingsDrawer/SettingsDrawerViewState.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

namespace metrics = SettingsDrawerMetrics;

constexpr double kStackSpacing = 5;
constexpr double kTopInset = 14;
constexpr double kSideInset = 10;
constexpr double kTitleHeight = 36;
constexpr double kIconCornerRadius = 12;
constexpr double kCapsuleTextSize = 10.5;
constexpr double kSettingsButtonInset = 7;

double tileSymbolSize(const QString& itemID)
{
    if (!SettingsDrawerIconPalette::nativeItemIDs().contains(itemID))
        return 22;
    if (itemID == QLatin1String("battery"))
        return 15;
    if (itemID == QLatin1String("only-switch-reduceSystemMotion"))
        return 14.5;
    return 18;
}

} // namespace

SettingsDrawerProgressCapsule::SettingsDrawerProgressCapsule(Scheduler* scheduler, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsDrawerProgressCapsule"));
    if (scheduler) {
        m_spinner = new BusySpinnerView(*scheduler, false, this);
        m_spinner->setFixedSize(int(std::lround(kCapsuleTextSize * 0.68 + 2)), int(std::lround(kCapsuleTextSize * 0.68 + 2)));
    }
}

QFont SettingsDrawerProgressCapsule::titleFont() const
{
    QFont font = QApplication::font();
    font.setPointSizeF(kCapsuleTextSize);
    font.setWeight(QFont::Medium);
    return font;
}

void SettingsDrawerProgressCapsule::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    updateGeometry();
    update();
}

QSize SettingsDrawerProgressCapsule::sizeHint() const
{
    const double text = QFontMetricsF(titleFont()).horizontalAdvance(m_title);
    return {int(std::ceil(5 + kCapsuleTextSize + 3 + text + 5)), int(metrics::actionSwitchHeight)};
}

void SettingsDrawerProgressCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(SettingsDrawerColors::withAlpha(QuaymarkSystemColors::label().resolve(), 0.08));
    painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    if (m_spinner)
        m_spinner->move(int(5 + (kCapsuleTextSize - m_spinner->width()) / 2), int((bounds.height() - m_spinner->height()) / 2));
    QFont font = titleFont();
    const double room = std::max(bounds.width() - (5 + kCapsuleTextSize + 3) - 5, 1.0);
    const double natural = QFontMetricsF(font).horizontalAdvance(m_title);
    if (natural > room)
        font.setPointSizeF(kCapsuleTextSize * std::max(0.82, room / natural));
    painter.setFont(font);
    painter.setPen(QuaymarkSystemColors::secondaryLabel().resolve());
    painter.drawText(QRectF(5 + kCapsuleTextSize + 3, 0, room, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, m_title);
}

SettingsDrawerTile::SettingsDrawerTile(SettingsDrawerItem item, QString groupID, double itemWidth, Scheduler* scheduler,
                                       SettingsDrawerTileCallbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_groupID(std::move(groupID))
    , m_itemWidth(itemWidth)
    , m_scheduler(scheduler)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("settingsDrawerTile"));
    setProperty("itemID", m_item.id);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    SettingsDrawerIconStyle style;
    style.background = SettingsDrawerIconPalette::background(m_item.id);
    style.symbolSize = tileSymbolSize(m_item.id);
    m_glyph = new SettingsDrawerIconGlyph(m_item.id, m_item.title, m_item.symbolName, false, style, this);
    m_glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    setState({});
}

double SettingsDrawerTile::height(const SettingsDrawerTileState& state) const
{
    return SettingsDrawerViewRules::tileHeight(state.switchState.has_value(), state.reservesSwitchSpace);
}

QSize SettingsDrawerTile::sizeHint() const
{
    return {int(std::lround(m_itemWidth)), int(height(m_state))};
}

void SettingsDrawerTile::setState(const SettingsDrawerTileState& state)
{
    if (m_hasState && state == m_state)
        return;
    m_hasState = true;
    m_state = state;
    applyState();
}

QRectF SettingsDrawerTile::iconRect() const
{
    return {(m_itemWidth - metrics::iconSize) / 2, kTopInset, metrics::iconSize, metrics::iconSize};
}

QRectF SettingsDrawerTile::titleRect() const
{
    const double width = std::max(m_itemWidth - 20, 1.0);
    return {(m_itemWidth - width) / 2, kTopInset + metrics::iconSize + kStackSpacing, width, kTitleHeight};
}

QRectF SettingsDrawerTile::switchRect() const
{
    const QRectF title = titleRect();
    return {(m_itemWidth - metrics::actionSwitchWidth) / 2, title.bottom() + kStackSpacing + 1, metrics::actionSwitchWidth,
            metrics::actionSwitchHeight};
}

void SettingsDrawerTile::applyState()
{
    setFixedSize(int(std::lround(m_itemWidth)), int(height(m_state)));
    const QRectF icon = iconRect();
    m_glyph->setGeometry(icon.toAlignedRect());
    m_glyph->setSymbolName(m_state.symbolName.isEmpty() ? m_item.symbolName : m_state.symbolName);
    m_glyph->setSwitchOn(m_state.switchState && m_state.switchState->isOn);

    const std::optional<SettingsDrawerTileSwitchState>& sw = m_state.switchState;
    const bool showsCapsule = sw && (sw->isBusy || sw->isLoading);
    const bool showsSwitch = sw && !showsCapsule;
    if (showsSwitch) {
        if (!m_switch) {
            m_switch = new SettingsDrawerActionSwitch(sw->isOn, false, this);
            m_switch->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        m_switch->setOn(sw->isOn);
        m_switch->setBusy(false);
        m_switch->setGeometry(switchRect().toAlignedRect());
        m_switch->show();
    } else if (m_switch) {
        m_switch->hide();
    }
    if (showsCapsule) {
        if (!m_capsule) {
            m_capsule = new SettingsDrawerProgressCapsule(m_scheduler, this);
            m_capsule->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        m_capsule->setTitle(sw->isBusy ? QuaymarkL10n::string(QStringLiteral("common.processing"), QStringLiteral("Processing"))
                                       : QuaymarkL10n::string(QStringLiteral("common.loading"), QStringLiteral("Loading…")));
        const QSize hint = m_capsule->sizeHint();
        const QRectF slot = switchRect();
        const double width = std::min<double>(hint.width(), m_itemWidth - 2 * kSideInset);
        m_capsule->setGeometry(QRectF((m_itemWidth - width) / 2, slot.top(), width, metrics::actionSwitchHeight).toAlignedRect());
        m_capsule->show();
    } else if (m_capsule) {
        m_capsule->hide();
    }

    // A dragged tile leaves only its placeholder; a disabled one dims as a whole.
    m_glyph->setVisible(!m_state.isDragged);
    if (m_switch && showsSwitch)
        m_switch->setVisible(!m_state.isDragged);
    if (m_capsule && showsCapsule)
        m_capsule->setVisible(!m_state.isDragged);
    if (m_settingsButton)
        m_settingsButton->setVisible(!m_state.isDragged);
    const double opacity = m_state.isDisabled && !m_state.isDragged ? metrics::disabledOpacity : 1.0;
    if (opacity < 1) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    } else if (graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
    if (m_settingsButton) {
        const QSize size = m_settingsButton->sizeHint();
        m_settingsButton->setGeometry(int(m_itemWidth - kSettingsButtonInset - size.width()), int(kSettingsButtonInset), size.width(),
                                      size.height());
        m_settingsButton->raise();
    }
    update();
}

void SettingsDrawerTile::setSettingsButton(QAbstractButton* button)
{
    if (m_settingsButton == button)
        return;
    if (m_settingsButton)
        m_settingsButton->deleteLater();
    m_settingsButton = button;
    if (button) {
        button->setParent(this);
        button->setFocusPolicy(Qt::NoFocus);
        button->show();
    }
    applyState();
}

bool SettingsDrawerTile::titleFitsOneLine() const
{
    return SettingsDrawerViewRules::titleFitsSingleLine(m_item.title, m_itemWidth, m_state.panelFontSize);
}

namespace {

// Where each line of the title starts when it is broken at `width` at word boundaries (and, when
// `inWords`, anywhere in a word longer than a line); none when some line is still too wide.
QList<int> tileTitleLineStarts(const QString& title, const QFont& font, double width, bool inWords)
{
    QTextLayout layout(title, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(inWords ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    layout.setTextOption(option);
    QList<int> starts;
    bool fits = true;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        fits = fits && line.naturalTextWidth() <= width + 0.5;
        starts.append(line.textStart());
    }
    layout.endLayout();
    return fits ? starts : QList<int>();
}

QStringList tileTitleLines(const QString& title, const QList<int>& starts)
{
    QStringList lines;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const int end = i + 1 < starts.size() ? starts.at(i + 1) : int(title.size());
        lines.append(title.mid(starts.at(i), end - starts.at(i)).trimmed());
    }
    return lines;
}

} // namespace

SettingsDrawerTile::TitleLayout SettingsDrawerTile::titleLayout() const
{
    // The largest size down to the floor (0.82 on one line, 0.72 on two) at which the title
    // fits whole; at the floor, what does not fit is cut with "…" at the end of the last line.
    QFont font = SettingsDrawerFonts::secondary(m_state.panelFontSize, QFont::Normal);
    const double base = font.pointSizeF();
    const QRectF box = titleRect();
    const bool oneLine = titleFitsOneLine();
    const double floor = oneLine ? 0.82 : 0.72;
    for (double scale = 1.0; scale > floor + 0.001; scale -= 0.02) {
        font.setPointSizeF(base * scale);
        const QFontMetricsF fm(font);
        if (oneLine) {
            if (fm.horizontalAdvance(m_item.title) <= box.width())
                return {font, {m_item.title}};
            continue;
        }
        const QList<int> starts = tileTitleLineStarts(m_item.title, font, box.width(), false);
        if (!starts.isEmpty() && starts.size() <= 2 && starts.size() * fm.lineSpacing() <= box.height() + 0.5)
            return {font, tileTitleLines(m_item.title, starts)};
    }
    font.setPointSizeF(base * floor);
    const QFontMetricsF fm(font);
    if (oneLine)
        return {font, {fm.elidedText(m_item.title, Qt::ElideRight, box.width())}};
    const QList<int> starts = tileTitleLineStarts(m_item.title, font, box.width(), true);
    // Two lines fit the box at the floor size (kTitleHeight holds them); the second takes the
    // rest of the title, cut.
    const int shown = std::max(1, std::min({2, int(starts.size()), int(box.height() / fm.lineSpacing() + 0.01)}));
    if (starts.size() <= shown)
        return {font, tileTitleLines(m_item.title, starts)};
    QStringList lines = tileTitleLines(m_item.title, starts.mid(0, shown));
    lines.back() = fm.elidedText(m_item.title.mid(starts.at(shown - 1)).trimmed(), Qt::ElideRight, box.width());
    return {font, lines};
}

void SettingsDrawerTile::paintCard(QPainter& painter, bool highlighted) const
{
    const QRectF bounds = QRectF(rect());
    if (highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QuaymarkThemeColors::selectionFill().resolve());
        painter.drawRoundedRect(bounds, metrics::cardCornerRadius, metrics::cardCornerRadius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QuaymarkThemeColors::selectionBorder().resolve(), 2));
        painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), metrics::cardCornerRadius - 1, metrics::cardCornerRadius - 1);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(SettingsDrawerColors::withAlpha(QuaymarkSystemColors::label().resolve(), 0.08), 0.8));
        painter.drawRoundedRect(bounds.adjusted(0.4, 0.4, -0.4, -0.4), metrics::cardCornerRadius, metrics::cardCornerRadius);
    }
    // The icon square behind the glyph.
    const QRectF icon = iconRect();
    painter.setPen(QPen(SettingsDrawerColors::withAlpha(QuaymarkSystemColors::label().resolve(), 0.04), 0.5));
    painter.setBrush(SettingsDrawerIconPalette::background(m_item.id));
    painter.drawRoundedRect(icon, kIconCornerRadius, kIconCornerRadius);
}

void SettingsDrawerTile::paintTitle(QPainter& painter) const
{
    const TitleLayout title = titleLayout();
    painter.setFont(title.font);
    painter.setPen(QuaymarkThemeColors::drawerItemTitle().resolve());
    // The lines centred in the box, together.
    const QRectF box = titleRect();
    const double line = QFontMetricsF(title.font).lineSpacing();
    double top = box.top() + (box.height() - line * title.lines.size()) / 2;
    for (const QString& text : title.lines) {
        painter.drawText(QRectF(box.left(), top, box.width(), line), Qt::AlignCenter | Qt::TextSingleLine, text);
        top += line;
    }
}

void SettingsDrawerTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_state.isDragged) {
        // The slot the dragged tile leaves.
        painter.setPen(QPen(SettingsDrawerColors::withAlpha(QuaymarkSystemColors::label().resolve(), 0.18), 1, Qt::DashLine));
        painter.setBrush(SettingsDrawerColors::withAlpha(QuaymarkSystemColors::label().resolve(), 0.04));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), metrics::cardCornerRadius, metrics::cardCornerRadius);
        return;
    }
    paintCard(painter, m_state.isHovering || m_state.isDropTarget);
    paintTitle(painter);
}

QPixmap SettingsDrawerTile::dragImage() const
{
    const qreal ratio = devicePixelRatioF();
    QPixmap image(size() * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paintCard(painter, true);
        m_glyph->paint(painter, iconRect());
        paintTitle(painter);
    }
    return image;
}

void SettingsDrawerTile::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (m_callbacks.hoverChanged)
        m_callbacks.hoverChanged(true);
}

void SettingsDrawerTile::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // The pointer goes to the tile's own menu: the tile stays lit while it is up.
    if (m_openMenu)
        return;
    if (m_callbacks.hoverChanged)
        m_callbacks.hoverChanged(false);
}

void SettingsDrawerTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressPosition = event->position();
    m_pressIsClick = true;
    event->accept();
}

void SettingsDrawerTile::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressPosition && QLineF(*m_pressPosition, event->position()).length() >= kClickSlop)
        m_pressIsClick = false;
    QWidget::mouseMoveEvent(event);
}

void SettingsDrawerTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressPosition)
        return QWidget::mouseReleaseEvent(event);
    const bool click = m_pressIsClick && QLineF(*m_pressPosition, event->position()).length() < kClickSlop
        && rect().contains(event->position().toPoint());
    m_pressPosition.reset();
    m_pressIsClick = false;
    event->accept();
    if (click)
        this->click();
}

void SettingsDrawerTile::click()
{
    if (!m_state.isDisabled && m_callbacks.activate)
        m_callbacks.activate();
}

void SettingsDrawerTile::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (!m_callbacks.contextMenu)
        return;
    const ActionMenu menu = m_callbacks.contextMenu();
    if (menu.items.isEmpty())
        return;
    if (m_callbacks.menuWillShow)
        m_callbacks.menuWillShow();
    QMenu* shown = ActionMenuView::make(menu, nullptr);
    shown->setAttribute(Qt::WA_DeleteOnClose);
    m_openMenu = shown;
    const QPointer<SettingsDrawerTile> self(this);
    connect(shown, &QMenu::aboutToHide, shown, [self, done = m_callbacks.menuDidHide] {
        if (done)
            done();
        if (self && !self->underMouse() && self->m_callbacks.hoverChanged)
            self->m_callbacks.hoverChanged(false);
    });
    shown->popup(event->globalPos());
}

} // namespace quaymark
