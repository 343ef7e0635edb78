#include "Views/AppLibrary/ApplicationDrawerAppListDocumentView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Menus/ActionMenuView.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

#include <cmath>

namespace quaymark {

namespace {

using Role = ApplicationDrawerSection::Role;

QFont headerFont(double size)
{
    return QuaymarkFont::system(size, QFont::DemiBold);
}

} // namespace

ApplicationDrawerAppListView::DocumentView::DocumentView(ApplicationDrawerDocumentEnvironment environment,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_environment(environment)
    , m_model(*this, std::move(environment))
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    m_recentButton = new QToolButton(this);
    m_recentButton->setAutoRaise(true);
    m_recentButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The chevron follows the title.
    m_recentButton->setLayoutDirection(Qt::RightToLeft);
    m_recentButton->setFocusPolicy(Qt::NoFocus);
    m_recentButton->hide();
    connect(m_recentButton, &QToolButton::clicked, this, [this] { toggleRecent(); });
    resize(1, 1);
}

ApplicationDrawerAppListView::DocumentView::~DocumentView()
{
    IconDragController& controller = m_environment.dragController ? *m_environment.dragController
                                                                  : IconDragController::shared();
    controller.unregisterZone(&m_model);
}

void ApplicationDrawerAppListView::DocumentView::update(const ApplicationDrawerAppListView& value)
{
    m_model.update(value);
}

double ApplicationDrawerAppListView::DocumentView::proposedWidth() const
{
    return parentWidget() ? parentWidget()->width() : width();
}

double ApplicationDrawerAppListView::DocumentView::headerLineHeight(double headerFontSize) const
{
    const QFontMetricsF metrics(headerFont(headerFontSize));
    return std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
}

void ApplicationDrawerAppListView::DocumentView::documentLaidOut(QSizeF size)
{
    resize(QSize(int(std::ceil(size.width())), int(std::ceil(std::min(size.height(), double(QWIDGETSIZE_MAX))))));
    placeRecentButton();
    updateRecentExpansionHover();
}

void ApplicationDrawerAppListView::DocumentView::placeGrid(ApplicationDrawerSectionGrid& grid, const QRectF& frame)
{
    QWidget* widget = grid.widget();
    if (!widget)
        return;
    if (widget->parentWidget() != this)
        widget->setParent(this);
    widget->setGeometry(frame.toAlignedRect());
    widget->installEventFilter(this);
    widget->show();
}

void ApplicationDrawerAppListView::DocumentView::needsDisplay()
{
    QWidget::update();
}

bool ApplicationDrawerAppListView::DocumentView::gridHasWindow(const ApplicationDrawerSectionGrid& grid) const
{
    QWidget* widget = const_cast<ApplicationDrawerSectionGrid&>(grid).widget();
    return widget && widget->window()->isVisible();
}

QRectF ApplicationDrawerAppListView::DocumentView::gridToScreen(const ApplicationDrawerSectionGrid& grid,
                                                                const QRectF& rect) const
{
    QWidget* widget = const_cast<ApplicationDrawerSectionGrid&>(grid).widget();
    if (!widget)
        return rect;
    return QRectF(widget->mapToGlobal(rect.topLeft()), rect.size());
}

std::optional<QPointF> ApplicationDrawerAppListView::DocumentView::screenToDocument(QPointF point) const
{
    if (!window()->isVisible())
        return std::nullopt;
    return mapFromGlobal(point);
}

QRectF ApplicationDrawerAppListView::DocumentView::visibleDocumentRect() const
{
    QRectF visible(rect());
    if (QWidget* clip = parentWidget())
        visible &= QRectF(mapFrom(clip, QPoint(0, 0)), QSizeF(clip->size()));
    return visible;
}

std::optional<QRectF> ApplicationDrawerAppListView::DocumentView::visibleFrameOnScreen() const
{
    if (!isVisible() || !window()->isVisible())
        return std::nullopt;
    const QRectF visible = visibleDocumentRect();
    return QRectF(mapToGlobal(visible.topLeft()), visible.size());
}

QPointF ApplicationDrawerAppListView::DocumentView::pointerOnScreen() const
{
    return m_environment.pointerLocation ? m_environment.pointerLocation() : QPointF(QCursor::pos());
}

void ApplicationDrawerAppListView::DocumentView::scrollGridRectToVisible(ApplicationDrawerSectionGrid& grid,
                                                                         const QRectF& rect)
{
    QWidget* widget = grid.widget();
    auto* scrollArea = parentWidget() ? qobject_cast<QScrollArea*>(parentWidget()->parentWidget()) : nullptr;
    if (!widget || !scrollArea)
        return;
    const QRectF inDocument(widget->mapTo(this, QPoint(0, 0)) + rect.topLeft(), rect.size());
    scrollArea->ensureVisible(int(inDocument.center().x()), int(inDocument.center().y()), 0,
                              int(std::ceil(inDocument.height() / 2)));
}

void ApplicationDrawerAppListView::DocumentView::hideAppNameTooltip()
{
    AppNameTooltipWindowService::shared().hide();
}

void ApplicationDrawerAppListView::DocumentView::placeRecentButton()
{
    const ApplicationDrawerDocumentModel::SectionLayout* recent = m_model.layout(Role::recent);
    if (!recent)
        return;
    const bool expanded = m_model.isRecentExpanded();
    const double headerFontSize = m_model.metrics().headerFontSize;
    m_recentButton->setText(expanded ? QuaymarkL10n::string("common.collapse", "Collapse")
                                     : QuaymarkL10n::string("common.all", "All"));
    m_recentButton->setFont(headerFont(std::max(headerFontSize - 1, 10.0)));
    m_recentButton->setIcon(QuaymarkIcons::pixmap(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                                                  9, QuaymarkSystemColors::secondaryLabel().resolve(), devicePixelRatioF()));
    m_recentButton->setIconSize(QSize(9, 9));
    m_recentButton->adjustSize();
    const QRectF header = recent->headerRect;
    m_recentButton->move(int(std::round(header.right() - m_recentButton->width())),
                         int(std::round(header.center().y() - m_recentButton->height() / 2.0)));
}

void ApplicationDrawerAppListView::DocumentView::updateRecentExpansionHover()
{
    bool show = false;
    if (window()->isVisible() && m_model.isRecentExpandable()) {
        const QPointF pointer = mapFromGlobal(pointerOnScreen());
        const ApplicationDrawerDocumentModel::SectionLayout* recent = m_model.layout(Role::recent);
        show = visibleDocumentRect().contains(pointer) && recent->bandRect.contains(pointer);
    }
    if (m_recentButton->isHidden() == show) {
        m_recentButton->setVisible(show);
        QWidget::update();
    }
}

void ApplicationDrawerAppListView::DocumentView::toggleRecent()
{
    AppNameTooltipCoordinator::cancelAll();
    if (m_environment.hideHoverActions)
        m_environment.hideHoverActions();
    m_model.toggleRecentExpansion();
}

void ApplicationDrawerAppListView::DocumentView::showBlankMenu(QPoint globalPosition, const std::function<ActionMenu()>& makeMenu)
{
    AppNameTooltipWindowService::shared().hide();
    if (m_environment.hideHoverActions)
        m_environment.hideHoverActions();
    const ActionMenu menu = makeMenu ? makeMenu() : m_model.blankMenu();
    if (m_environment.beginContextMenu)
        m_environment.beginContextMenu();
    // A top level of its own, as the item menus: a child would take the drawer's transparent
    // style sheet, under which the item under the pointer gets light text on no highlight.
    QMenu* shown = menu.items.isEmpty() ? nullptr : ActionMenuView::popUpAt(menu, globalPosition, nullptr);
    if (!shown) {
        if (m_environment.endContextMenu)
            m_environment.endContextMenu();
        return;
    }
    shown->setObjectName(QStringLiteral("ApplicationDrawerBlankMenu"));
    connect(shown, &QMenu::aboutToHide, this, [end = m_environment.endContextMenu] {
        if (end)
            end();
    }, Qt::SingleShotConnection);
}

void ApplicationDrawerAppListView::DocumentView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto& metrics = m_model.metrics();
    const QFont font = headerFont(metrics.headerFontSize);
    const QFontMetricsF fontMetrics(font);
    const QRectF dirty(event->rect());
    for (const auto& entry : m_model.sectionLayouts()) {
        if (!entry.headerRect.intersects(dirty) && !entry.gridRect.intersects(dirty))
            continue;
        const bool buttonShown = entry.section.role == Role::recent && !m_recentButton->isHidden();
        const double lineMaxX = buttonShown ? m_recentButton->geometry().left() - 10 : entry.headerRect.right();

        // The title and its hairline.
        const QSizeF size = fontMetrics.size(Qt::TextSingleLine, entry.section.title);
        const QRectF titleRect(entry.headerRect.left(),
                               entry.headerRect.top() + std::max((entry.headerRect.height() - size.height()) / 2, 0.0),
                               std::ceil(size.width()) + 6, std::ceil(size.height()) + 2);
        painter.setFont(font);
        painter.setPen(QuaymarkThemeColors::drawerCategoryTitleNSColor().resolve());
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, entry.section.title);
        if (lineMaxX > titleRect.right() + 8) {
            QColor line = QuaymarkSystemColors::label().resolve();
            line.setAlphaF(0.045f);
            const double y = std::round(entry.headerRect.center().y());
            const double left = titleRect.left() + std::ceil(size.width()) + 8;
            painter.fillRect(QRectF(left, y, lineMaxX - left, 1), line);
        }

        if (entry.section.role == Role::pinned && m_model.displayedItems(entry.section).isEmpty()) {
            const QString hint = QuaymarkL10n::string("application.pinned.hint", "Drag apps here to pin them");
            const QFont hintFont = QuaymarkFont::system(std::max(metrics.headerFontSize - 1, 10.0));
            const QFontMetricsF hintMetrics(hintFont);
            painter.setFont(hintFont);
            painter.setPen(QuaymarkSystemColors::tertiaryLabel().resolve());
            const double top = entry.gridRect.center().y() - hintMetrics.height() / 2;
            painter.drawText(QPointF(entry.gridRect.left() + 4, top + hintMetrics.ascent()), hint);
        }
    }
}

void ApplicationDrawerAppListView::DocumentView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        showBlankMenu(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ApplicationDrawerAppListView::DocumentView::mouseMoveEvent(QMouseEvent* event)
{
    updateRecentExpansionHover();
    QWidget::mouseMoveEvent(event);
}

void ApplicationDrawerAppListView::DocumentView::leaveEvent(QEvent* event)
{
    updateRecentExpansionHover();
    QWidget::leaveEvent(event);
}

void ApplicationDrawerAppListView::DocumentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    IconDragController& controller = m_environment.dragController ? *m_environment.dragController
                                                                  : IconDragController::shared();
    controller.registerZone(&m_model, this);
}

void ApplicationDrawerAppListView::DocumentView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    IconDragController& controller = m_environment.dragController ? *m_environment.dragController
                                                                  : IconDragController::shared();
    controller.unregisterZone(&m_model);
}

bool ApplicationDrawerAppListView::DocumentView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseMove:
        updateRecentExpansionHover();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quaymark
