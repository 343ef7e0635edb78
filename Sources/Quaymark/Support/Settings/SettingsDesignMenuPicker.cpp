#include "Support/Settings/SettingsDesignMenuPicker.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Settings/SettingsMenuPanelAnchor.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quaymark {

namespace {

constexpr double kListPadding = 6;
constexpr double kRowSpacing = 2;
constexpr double kRowHorizontalPadding = 12;
constexpr double kCheckmarkWidth = 13;
constexpr double kMinimumSpacer = 16;

QFont mediumFont(const QFont&, double size)
{
    return QuaymarkFont::system(size, QFont::Medium);
}

QFont calloutFont(const QFont&)
{
    return QuaymarkFont::system(12);
}

void drawChevronDown(QPainter& p, const QPointF& center, double size, const QColor& color)
{
    QPainterPath path;
    path.moveTo(center.x() - size / 2, center.y() - size / 4);
    path.lineTo(center.x(), center.y() + size / 4);
    path.lineTo(center.x() + size / 2, center.y() - size / 4);
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void drawCheckmark(QPainter& p, const QRectF& box, const QColor& color)
{
    QPainterPath path;
    const QPointF c = box.center();
    path.moveTo(c.x() - 4.5, c.y());
    path.lineTo(c.x() - 1.5, c.y() + 3.5);
    path.lineTo(c.x() + 4.5, c.y() - 4);
    p.setPen(QPen(color, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// One row of the open list: a button whose label is the option's title.
class MenuRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuRowAccessible(SettingsMenuList* list, int row) : m_list(list), m_row(row) {}

    bool isValid() const override { return m_list && m_row < m_list->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_list->picker()->options().at(m_row).title;
        if (t == QAccessible::Value)
            return m_list->rowAccessibilityValue(m_row);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_list->rowRects().at(m_row).toAlignedRect();
        return QRect(m_list->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && isValid())
            m_list->chooseRow(m_row);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<SettingsMenuList> m_list;
    int m_row;
};

class MenuListAccessible final : public QAccessibleWidget {
public:
    explicit MenuListAccessible(SettingsMenuList* list) : QAccessibleWidget(list, QAccessible::List) {}
    SettingsMenuList* list() const { return static_cast<SettingsMenuList*>(widget()); }

    int childCount() const override { return list()->rowCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto& cache = m_rows;
        while (cache.size() <= index)
            cache.append(QAccessible::registerAccessibleInterface(new MenuRowAccessible(list(), int(cache.size()))));
        return QAccessible::accessibleInterface(cache.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (QAccessible::accessibleInterface(m_rows.at(i)) == child)
                return i;
        }
        return -1;
    }
    ~MenuListAccessible() override
    {
        for (auto id : m_rows)
            QAccessible::deleteAccessibleInterface(id);
    }

private:
    mutable QList<QAccessible::Id> m_rows;
};

QAccessibleInterface* menuListAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("quaymark::SettingsMenuList") && object && object->isWidgetType())
        return new MenuListAccessible(static_cast<SettingsMenuList*>(object));
    return nullptr;
}

} // namespace

SettingsDesignMenuPicker::SettingsDesignMenuPicker(const QString& title, QList<SettingsMenuOption> options,
                                                   SettingsMenuOption selection, double menuMinimumWidth,
                                                   double triggerMinimumWidth, QWidget* parent)
    : QAbstractButton(parent),
      m_options(std::move(options)),
      m_selection(std::move(selection)),
      m_menuMinimumWidth(menuMinimumWidth),
      m_triggerMinimumWidth(triggerMinimumWidth),
      m_anchor(new SettingsMenuPanelAnchor(this))
{
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(mediumFont(font(), 13));
    m_list = new SettingsMenuList(this);
    m_anchor->setContent(m_list);
    connect(this, &QAbstractButton::clicked, this, &SettingsDesignMenuPicker::open);
    connect(m_anchor, &SettingsMenuPanelAnchor::dismissed, this, [this] { setPresented(false); });
}

void SettingsDesignMenuPicker::setSelection(const SettingsMenuOption& selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    updateGeometry();
    update();
    rebuildList();
}

void SettingsDesignMenuPicker::open()
{
    // Always opens; a click never toggles the list closed.
    setHighlighted(std::nullopt);
    setPresented(true);
}

void SettingsDesignMenuPicker::setPresented(bool presented)
{
    const bool changed = m_presented != presented;
    m_presented = presented;
    if (changed && !presented)
        m_highlighted.reset();
    if (m_anchor->isPresented() != presented || presented)
        m_anchor->setPresented(presented);
    update();
}

void SettingsDesignMenuPicker::choose(const SettingsMenuOption& option)
{
    m_selection = option;
    updateGeometry();
    Q_EMIT selectionChosen(option);
    setPresented(false);
}

void SettingsDesignMenuPicker::setHighlighted(std::optional<QString> id)
{
    if (m_highlighted == id)
        return;
    m_highlighted = std::move(id);
    m_list->update();
}

void SettingsDesignMenuPicker::rebuildList()
{
    m_list->updateGeometry();
    m_list->update();
    m_anchor->refresh();
}

QSize SettingsDesignMenuPicker::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const double content = metrics.horizontalAdvance(m_selection.title) + 6 + 10;
    const double width = std::max(m_triggerMinimumWidth, content + 20);
    return {static_cast<int>(std::ceil(width)), 34};
}

void SettingsDesignMenuPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const QColor fill = m_presented ? QuaymarkSystemColors::label().opacity(0.08).resolve()
                                    : QuaymarkThemeColors::menuBackground().resolve();
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(bounds, 10, 10);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QuaymarkThemeColors::controlBorder().resolve(), 0.75));
    p.drawRoundedRect(bounds.adjusted(0.375, 0.375, -0.375, -0.375), 9.6, 9.6);

    // Title and chevron stay together in the middle.
    const QColor foreground = QuaymarkSystemColors::label().opacity(0.88).resolve();
    const QFontMetricsF metrics(font());
    const double available = bounds.width() - 20 - 6 - 10;
    const QString title = metrics.elidedText(m_selection.title, Qt::ElideRight, std::max(0.0, available));
    const double textWidth = metrics.horizontalAdvance(title);
    const double total = textWidth + 6 + 10;
    const double left = (bounds.width() - total) / 2;
    p.setPen(foreground);
    p.setFont(font());
    p.drawText(QRectF(left, 0, textWidth + 1, bounds.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    drawChevronDown(p, QPointF(left + textWidth + 6 + 5, bounds.height() / 2), 8, foreground);
}

SettingsMenuList::SettingsMenuList(SettingsDesignMenuPicker* picker) : QWidget(nullptr), m_picker(picker)
{
    static const bool installed = [] {
        QAccessible::installFactory(menuListAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFont(mediumFont(font(), 13));
}

double SettingsMenuList::rowHeight(const SettingsMenuOption& option) const
{
    const QFontMetricsF title(font());
    double content = title.height();
    if (option.subtitle)
        content += 2 + QFontMetricsF(calloutFont(font())).height();
    const double padding = option.subtitle ? 14 : 0;
    return std::max(32.0, content + padding);
}

double SettingsMenuList::rowContentWidth(const SettingsMenuOption& option) const
{
    double text = QFontMetricsF(font()).horizontalAdvance(option.title);
    if (option.subtitle)
        text = std::max(text, QFontMetricsF(calloutFont(font())).horizontalAdvance(*option.subtitle));
    return kRowHorizontalPadding * 2 + text + kMinimumSpacer + kCheckmarkWidth;
}

QSize SettingsMenuList::sizeHint() const
{
    // The padding sits inside the minimum width: an empty list is the padding alone.
    double widest = 0;
    double height = kListPadding * 2;
    const auto& options = m_picker->options();
    for (int i = 0; i < options.size(); ++i) {
        widest = std::max(widest, rowContentWidth(options[i]));
        height += rowHeight(options[i]) + (i > 0 ? kRowSpacing : 0);
    }
    const double width = std::max(widest + kListPadding * 2, m_picker->m_menuMinimumWidth);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QList<QRectF> SettingsMenuList::rowRects() const
{
    QList<QRectF> rects;
    double y = kListPadding;
    const double rowWidth = std::max(0.0, width() - kListPadding * 2);
    for (const auto& option : m_picker->options()) {
        const double h = rowHeight(option);
        rects.append(QRectF(kListPadding, y, rowWidth, h));
        y += h + kRowSpacing;
    }
    return rects;
}

int SettingsMenuList::rowAt(const QPointF& position) const
{
    const auto rects = rowRects();
    for (int i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(position))
            return i;
    }
    return -1;
}

QString SettingsMenuList::rowAccessibilityValue(int row) const
{
    const auto& options = m_picker->options();
    if (row < 0 || row >= options.size())
        return {};
    return options[row].id == m_picker->selection().id ? QuaymarkL10n::string("common.selected", "Selected")
                                                       : QString();
}

void SettingsMenuList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(QuaymarkThemeColors::menuBackground().resolve());
    p.drawRoundedRect(bounds, 12, 12);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QuaymarkThemeColors::menuBorder().resolve(), 0.75));
    p.drawRoundedRect(bounds.adjusted(0.375, 0.375, -0.375, -0.375), 11.6, 11.6);

    const QColor foreground = QuaymarkSystemColors::label().opacity(0.9).resolve();
    const QColor secondary = QuaymarkSystemColors::secondaryLabel().resolve();
    const QFont titleFont = font();
    const QFont subtitleFont = calloutFont(font());
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    const auto& options = m_picker->options();
    const auto rects = rowRects();
    for (int i = 0; i < options.size(); ++i) {
        const auto& option = options[i];
        const QRectF row = rects[i];
        if (m_picker->highlightedOptionID() == option.id) {
            p.setPen(Qt::NoPen);
            p.setBrush(QuaymarkSystemColors::label().opacity(0.06).resolve());
            p.drawRoundedRect(row, 7, 7);
        }
        const double textHeight =
            titleMetrics.height() + (option.subtitle ? 2 + subtitleMetrics.height() : 0);
        double y = row.center().y() - textHeight / 2;
        const double x = row.left() + kRowHorizontalPadding;
        p.setFont(titleFont);
        p.setPen(foreground);
        p.drawText(QPointF(x, y + titleMetrics.ascent()), option.title);
        if (option.subtitle) {
            y += titleMetrics.height() + 2;
            p.setFont(subtitleFont);
            p.setPen(secondary);
            p.drawText(QPointF(x, y + subtitleMetrics.ascent()), *option.subtitle);
        }
        // The checkmark's space stays reserved on every row.
        if (option.id == m_picker->selection().id) {
            const QRectF box(row.right() - kRowHorizontalPadding - kCheckmarkWidth, row.top(), kCheckmarkWidth,
                             row.height());
            drawCheckmark(p, box, foreground);
        }
    }
}

int SettingsMenuList::rowCount() const
{
    return static_cast<int>(m_picker->options().size());
}

void SettingsMenuList::chooseRow(int row)
{
    if (row >= 0 && row < rowCount())
        m_picker->choose(m_picker->options()[row]);
}

void SettingsMenuList::mouseMoveEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position());
    const auto& options = m_picker->options();
    m_picker->setHighlighted(row >= 0 ? std::optional<QString>(options[row].id) : std::nullopt);
    QWidget::mouseMoveEvent(event);
}

void SettingsMenuList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    chooseRow(rowAt(event->position()));
    event->accept();
}

void SettingsMenuList::leaveEvent(QEvent* event)
{
    m_picker->setHighlighted(std::nullopt);
    QWidget::leaveEvent(event);
}

} // namespace quaymark
