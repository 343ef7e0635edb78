#include "Views/Finder/Columns/FinderDrawerFolderHeader.hpp"

#include "Foundation/Scheduler.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Support/Menus/ActionMenuView.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/ElidedLabel.hpp"
#include "Views/Finder/Columns/FinderSidebarFolderIcon.hpp"
#include "Views/Finder/FinderDrawerView.hpp"
#include "Views/RunningAppsList/Drag/DragGripIcon.hpp"
#include "Views/RunningAppsList/Drag/RefusedDragShake.hpp"

#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quaymark {

namespace {

constexpr double kHeaderBackIconSize = 16;
constexpr int kHeaderBackFrame = 18;
constexpr double kHeaderBarIconSize = 18;
constexpr int kHeaderBarFrame = 24;
constexpr double kHeaderGripHeight = 12;
constexpr double kHeaderMenuIconSize = 20;

QToolButton* folderHeaderButton(QWidget* parent, const char* name, const QString& symbol, double pointSize, int frame)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(frame, frame);
    button->setIconSize(QSize(int(pointSize), int(pointSize)));
    button->setIcon(QuaymarkIcons::icon(symbol, pointSize, QuaymarkThemeColors::primaryText().resolve()));
    return button;
}

// One line that takes the room left and is cut with an ellipsis where it runs out.
ElidedLabel* folderHeaderName(QWidget* parent, const QString& text, double fontSize, Qt::TextElideMode mode)
{
    auto* label = new ElidedLabel(text, parent);
    label->setObjectName(QStringLiteral("finderDrawerColumnTitle"));
    label->setFont(FinderDrawerFolderHeader::columnTitleFont(fontSize));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setElideMode(mode);
    return label;
}

QLabel* folderHeaderIcon(QWidget* parent, const QString& symbol, double pointSize, const QColor& color)
{
    auto* icon = new QLabel(parent);
    const int side = int(FinderDrawerView::kHeaderIconSize);
    icon->setFixedSize(side, side);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(QuaymarkIcons::pixmap(symbol, pointSize, color, parent->devicePixelRatioF()));
    return icon;
}

} // namespace

FinderDrawerFolderHeader::TitleVariant FinderDrawerFolderHeader::titleVariant(const QString& rootID, bool showsFolderTools)
{
    if (rootID == FinderDrawerFolder::spotlightID)
        return TitleVariant::spotlight;
    if (showsFolderTools)
        return TitleVariant::focusedNavigation;
    if (rootID.startsWith(FinderDrawerView::recentPrefix))
        return TitleVariant::recentAccess;
    return TitleVariant::folder;
}

FinderDrawerFolderHeader::MenuKind FinderDrawerFolderHeader::menuKind(const QString& rootID, bool showsFolderTools,
                                                                      const std::optional<QString>& hoveredFolderID)
{
    if (rootID == FinderDrawerFolder::spotlightID)
        return MenuKind::none;
    if (!showsFolderTools && hoveredFolderID != rootID)
        return MenuKind::none;
    if (!showsFolderTools && rootID.startsWith(FinderDrawerView::recentPrefix))
        return MenuKind::recentAccess;
    return MenuKind::folder;
}

QFont FinderDrawerFolderHeader::columnTitleFont(double panelFontSize)
{
    QFont font;
    font.setPointSizeF(std::max(panelFontSize, 10.0) + 1);
    font.setWeight(QFont::DemiBold);
    return font;
}

FinderDrawerFolderHeader::FinderDrawerFolderHeader(FinderDrawerView& view, const FinderDrawerFolder& rootFolder,
                                                   const FinderDrawerFolder& currentFolder, bool showsFolderTools,
                                                   Commands commands, QWidget* parent)
    : QWidget(parent)
    , m_view(&view)
    , m_root(rootFolder)
    , m_current(currentFolder)
    , m_showsFolderTools(showsFolderTools)
    , m_commands(std::move(commands))
    , m_variant(titleVariant(rootFolder.id, showsFolderTools))
{
    setObjectName(QStringLiteral("finderDrawerColumnHeader"));
    setAttribute(Qt::WA_Hover);
    setToolTip(currentFolder.url.isLocalFile() ? currentFolder.url.toLocalFile() : currentFolder.url.path());
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("finderDrawerColumnHeaderRow"));
    row->setFixedHeight(int(FinderDrawerView::kColumnHeaderHeight));
    auto* rowLayout = new QHBoxLayout(row);
    const int padding = int(FinderDrawerView::kColumnHorizontalPadding);
    rowLayout->setContentsMargins(padding, 0, padding, 0);
    rowLayout->setSpacing(8);
    buildTitle(row);
    rowLayout->addWidget(m_titleBlock, 1);
    if (m_variant != TitleVariant::spotlight) {
        auto* actions = new QWidget(row);
        actions->setObjectName(QStringLiteral("finderDrawerColumnHeaderActions"));
        auto* actionsLayout = new QHBoxLayout(actions);
        actionsLayout->setContentsMargins(0, 0, 0, 0);
        actionsLayout->setSpacing(6);
        if (showsFolderTools) {
            const bool on = view.showsPreview.value();
            m_previewToggle = folderHeaderButton(actions, "finderDrawerFolderPreviewToggle",
                                                 on ? QStringLiteral("panel-left-close") : QStringLiteral("panel-left"),
                                                 kHeaderBarIconSize, kHeaderBarFrame);
            m_previewToggle->setToolTip(
                QuaymarkL10n::string(QStringLiteral("finder.preview.toggle"), QStringLiteral("Show Preview")));
            connect(m_previewToggle, &QToolButton::clicked, this, [this] {
                if (m_view)
                    m_view->toggleShowsPreview();
            });
            actionsLayout->addWidget(m_previewToggle);
        }
        m_menuButton = folderHeaderButton(actions, "finderDrawerColumnMenuButton", QStringLiteral("ellipsis"),
                                          kHeaderMenuIconSize, int(FinderDrawerView::kFinderMenuButtonSize));
        if (!showsFolderTools && rootFolder.id.startsWith(FinderDrawerView::recentPrefix))
            m_menuButton->setToolTip(QuaymarkL10n::string(QStringLiteral("finder.recent"), QStringLiteral("Recent Locations")));
        // A pull-down: the menu opens on the press.
        connect(m_menuButton, &QToolButton::pressed, this, &FinderDrawerFolderHeader::openMenu);
        actionsLayout->addWidget(m_menuButton);
        actions->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        rowLayout->addWidget(actions, 0);
    }
    stack->addWidget(row);
    auto* separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("finderDrawerColumnHeaderSeparator"));
    separator->setFixedHeight(kSeparatorHeight);
    QColor line = QuaymarkThemeColors::primaryText().resolve();
    line.setAlphaF(0.08);
    separator->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(line.name(QColor::HexArgb)));
    stack->addWidget(separator);
    setFixedHeight(int(FinderDrawerView::kColumnHeaderHeight) + kSeparatorHeight);
    // A secondary click on the header opens the same menu as the button.
    if (m_menuButton) {
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, &FinderDrawerFolderHeader::openMenu);
    }
    followHover();
}

FinderDrawerFolderHeader::~FinderDrawerFolderHeader() = default;

void FinderDrawerFolderHeader::buildTitle(QWidget* row)
{
    m_titleBlock = new QWidget(row);
    m_titleBlock->setObjectName(QStringLiteral("finderDrawerColumnTitleBlock"));
    switch (m_variant) {
    case TitleVariant::spotlight:
        buildSpotlightTitle(row);
        break;
    case TitleVariant::focusedNavigation:
        buildFocusedNavigation(row);
        break;
    case TitleVariant::recentAccess:
        buildRecentTitle(row);
        break;
    case TitleVariant::folder:
        buildFolderTitle(row);
        break;
    }
}

void FinderDrawerFolderHeader::buildFolderTitle(QWidget*)
{
    auto* layout = new QHBoxLayout(m_titleBlock);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (m_view->canGoBack(m_root)) {
        m_back = folderHeaderButton(m_titleBlock, "finderDrawerColumnBackButton", QStringLiteral("chevron.left"),
                                    kHeaderBackIconSize, kHeaderBackFrame);
        connect(m_back, &QToolButton::clicked, this, [view = m_view, root = m_root] {
            if (view)
                view->goBackOrExitFocus(root);
        });
        layout->addWidget(m_back);
    }
    const double side = FinderDrawerView::kHeaderIconSize;
    m_folderIcon = new FinderSidebarFolderIcon(m_current.displayURL.value_or(m_current.url), side, m_titleBlock);
    layout->addWidget(m_folderIcon);
    auto* grip = new DragGripIcon(kHeaderGripHeight, m_titleBlock);
    grip->setObjectName(QStringLiteral("finderDrawerColumnGrip"));
    grip->setFixedSize(int(side), int(side));
    QPalette secondary = grip->palette();
    secondary.setColor(QPalette::WindowText, QuaymarkThemeColors::secondaryText().resolve());
    grip->setPalette(secondary);
    m_grip = grip;
    layout->addWidget(m_grip);
    m_title = folderHeaderName(m_titleBlock, m_current.name, m_view->panelFontSize.value(), Qt::ElideRight);
    addName(layout);
}

void FinderDrawerFolderHeader::buildSpotlightTitle(QWidget*)
{
    auto* layout = new QHBoxLayout(m_titleBlock);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (m_showsFolderTools) {
        m_back = folderHeaderButton(m_titleBlock, "finderDrawerColumnBackButton", QStringLiteral("chevron.left"),
                                    kHeaderBackIconSize, kHeaderBackFrame);
        connect(m_back, &QToolButton::clicked, this, [view = m_view] {
            if (view)
                view->exitFocusedMode();
        });
        layout->addWidget(m_back);
    }
    layout->addWidget(folderHeaderIcon(m_titleBlock, QStringLiteral("magnifyingglass"), 18,
                                       QuaymarkThemeColors::secondaryText().resolve()));
    m_title = folderHeaderName(m_titleBlock,
                               QuaymarkL10n::string(QStringLiteral("finder.search.otherLocations"), QStringLiteral("Other Locations")),
                               m_view->panelFontSize.value(), Qt::ElideRight);
    layout->addWidget(m_title, 1);
}

void FinderDrawerFolderHeader::buildRecentTitle(QWidget*)
{
    auto* layout = new QHBoxLayout(m_titleBlock);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel* icon = folderHeaderIcon(m_titleBlock, QStringLiteral("clock.arrow.circlepath"), FinderDrawerView::kHeaderIconSize,
                                    QuaymarkThemeColors::controlAccent().resolve());
    icon->setToolTip(QuaymarkL10n::string(QStringLiteral("finder.recent.lastVisited"), QStringLiteral("Last Visited")));
    layout->addWidget(icon);
    m_title = folderHeaderName(m_titleBlock, m_current.name, m_view->panelFontSize.value(), Qt::ElideMiddle);
    addName(layout);
    // A drag of the title is refused: the column shakes once per drag and stays where it is.
    m_shake = std::make_unique<RefusedDragShake>(m_view->scheduler());
    for (QWidget* part : {m_titleBlock, static_cast<QWidget*>(icon), static_cast<QWidget*>(m_title)})
        part->installEventFilter(this);
}

void FinderDrawerFolderHeader::buildFocusedNavigation(QWidget*)
{
    auto* layout = new QHBoxLayout(m_titleBlock);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_home = folderHeaderButton(m_titleBlock, "finderDrawerFocusedHomeButton", QStringLiteral("house"), kHeaderBarIconSize,
                                kHeaderBarFrame);
    m_home->setToolTip(
        QuaymarkL10n::string(QStringLiteral("finder.returnToDefault"), QStringLiteral("Return to Default Folders")));
    connect(m_home, &QToolButton::clicked, this, [view = m_view] {
        if (view)
            view->returnToDefaultFolders();
    });
    layout->addWidget(m_home);
    m_back = folderHeaderButton(m_titleBlock, "finderDrawerFocusedBackButton", QStringLiteral("chevron.left"),
                                kHeaderBarIconSize, kHeaderBarFrame);
    connect(m_back, &QToolButton::clicked, this, [view = m_view, root = m_root] {
        if (view)
            view->goBackOrReturnToDefaultFolders(root);
    });
    layout->addWidget(m_back);
    m_title = folderHeaderName(m_titleBlock, m_current.name, m_view->panelFontSize.value(), Qt::ElideMiddle);
    const QUrl shown = m_current.displayURL.value_or(m_current.url);
    m_title->setToolTip(shown.isLocalFile() ? shown.toLocalFile() : shown.path());
    addName(layout);
}

void FinderDrawerFolderHeader::addName(QHBoxLayout* layout)
{
    const std::optional<QString> standIn = m_view->standInSortTitle(m_current);
    if (!standIn) {
        layout->addWidget(m_title, 1);
        return;
    }
    // Below the name: which dates order the list, where they are not the sort mode's own.
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addStretch(1);
    lines->addWidget(m_title);
    m_sortNote = new ElidedLabel(*standIn, m_titleBlock);
    m_sortNote->setObjectName(QStringLiteral("finderDrawerColumnSortNote"));
    QFont font = m_sortNote->font();
    font.setPointSizeF(std::max(m_view->panelFontSize.value() - 1, 9.0));
    m_sortNote->setFont(font);
    QPalette secondary = m_sortNote->palette();
    secondary.setColor(QPalette::WindowText, QuaymarkThemeColors::secondaryText().resolve());
    m_sortNote->setPalette(secondary);
    lines->addWidget(m_sortNote);
    lines->addStretch(1);
    layout->addLayout(lines, 1);
}

bool FinderDrawerFolderHeader::showsGrip() const
{
    return m_grip && !m_grip->isHidden();
}

void FinderDrawerFolderHeader::followHover()
{
    const std::optional<QString> hovered = m_view ? m_view->hoveredFolderID : std::nullopt;
    const bool isHovered = hovered == m_root.id;
    if (m_grip) {
        m_grip->setVisible(isHovered);
        m_folderIcon->setVisible(!isHovered);
    }
    if (m_menuButton)
        m_menuButton->setVisible(menuKind(m_root.id, m_showsFolderTools, hovered) != MenuKind::none);
}

void FinderDrawerFolderHeader::enterEvent(QEnterEvent* event)
{
    if (m_view)
        m_view->hoveredFolderID = m_root.id;
    followHover();
    QWidget::enterEvent(event);
}

void FinderDrawerFolderHeader::leaveEvent(QEvent* event)
{
    if (m_view && m_view->hoveredFolderID == m_root.id)
        m_view->hoveredFolderID.reset();
    followHover();
    QWidget::leaveEvent(event);
}

void FinderDrawerFolderHeader::openMenu()
{
    if (!m_view || !m_menuButton)
        return;
    // Asked by the button or a secondary click, the pointer is over this header.
    const MenuKind kind = menuKind(m_root.id, m_showsFolderTools, m_root.id);
    if (kind == MenuKind::none)
        return;
    // The menu stands under the button; the header may be rebuilt before the history is read.
    const QPoint at = m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height() + 4));
    m_menuButton->setDown(false);
    QPointer<FinderDrawerFolderHeader> self(this);
    auto show = [self, at](const ActionMenu& model) {
        QMenu* menu = ActionMenuView::popUpAt(model, at);
        menu->setObjectName(QStringLiteral("finderDrawerColumnHeaderMenu"));
        if (self)
            Q_EMIT self->menuShown(menu);
    };
    if (kind == MenuKind::folder) {
        show(FinderDrawerColumnHeaderMenu::menu(*m_view, m_root, m_current, m_showsFolderTools, m_commands.folder));
        return;
    }
    m_view->loadRecentAccessMenuEntries(
        [view = m_view, commands = m_commands.recent, show](QList<FinderDrawerRecentAccessEntry> entries) {
            if (view)
                show(FinderDrawerRecentAccessMenu::menu(*view, entries, commands));
        });
}

bool FinderDrawerFolderHeader::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton)
            m_pressPosition = press->globalPosition().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        if (m_pressPosition && (move->buttons() & Qt::LeftButton))
            refuseRecentDrag(move->globalPosition().toPoint());
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressPosition.reset();
        if (m_view)
            m_view->isRefusingRecentAccessDrag = false;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FinderDrawerFolderHeader::refuseRecentDrag(const QPoint& position)
{
    if (!m_view || m_view->isRefusingRecentAccessDrag)
        return;
    if (QLineF(*m_pressPosition, position).length() < kRefusedDragMinimumDistance)
        return;
    m_view->isRefusingRecentAccessDrag = true;
    m_view->recentAccessShake += 1;
    // The column the header heads swings about where it stands.
    QPointer<QWidget> column(parentWidget() ? parentWidget() : this);
    const QPoint rest = column->pos();
    m_shake->play(
        [column, rest](double offset) {
            if (column)
                column->move(rest + QPoint(int(std::lround(offset)), 0));
        },
        kRefusedDragShakeSeconds);
}

} // namespace quaymark
