#include "Views/DockTiles/DockUtilityPreviewSection.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Trash/TrashIconProvider.hpp"
#include "Support/Widgets/ClearScrollContent.hpp"
#include "Support/Widgets/RetiredWidget.hpp"
#include "Views/DockTiles/TrashPreviewCard.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalAppHoverActionsCard.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"
#include "Views/WindowPreviews/WindowPreviewFallbackCards.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace quaymark {

namespace {

constexpr double kConfirmationSpacing = 5;
constexpr double kButtonHeight = 22;
constexpr double kCancelWidth = 28;
constexpr double kCancelIconSide = 10;
constexpr double kEmptyFontSize = 11;
constexpr double kEmptyPadding = 8;
constexpr double kCapsuleFillOpacity = 0.16;

// A red capsule button of the confirmation: an icon or a short text on red at low opacity.
class TrashConfirmationCapsule final : public QAbstractButton {
public:
    TrashConfirmationCapsule(QString iconName, QString text, QWidget* parent)
        : QAbstractButton(parent), m_iconName(std::move(iconName))
    {
        setText(std::move(text));
        setFocusPolicy(Qt::NoFocus);
        const double width = m_iconName.isEmpty()
                                 ? std::ceil(QFontMetricsF(font()).horizontalAdvance(this->text())) + 2 * kEmptyPadding
                                 : kCancelWidth;
        setFixedSize(int(width), int(kButtonHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor red = isEnabled() ? QColor(255, 59, 48) : QColor(255, 59, 48, 110);
        QColor fill = red;
        fill.setAlphaF(float(kCapsuleFillOpacity * (isDown() ? 1.5 : 1.0)));
        const QRectF frame = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(frame, frame.height() / 2, frame.height() / 2);
        if (!m_iconName.isEmpty()) {
            if (const auto image = QuaymarkIcons::tintedImage(m_iconName, kCancelIconSide, red, devicePixelRatioF()))
                painter.drawImage(QRectF(frame.center() - QPointF(kCancelIconSide / 2, kCancelIconSide / 2),
                                         QSizeF(kCancelIconSide, kCancelIconSide)),
                                  *image);
            return;
        }
        painter.setPen(red);
        painter.setFont(font());
        painter.drawText(frame, Qt::AlignCenter, text());
    }

private:
    QString m_iconName;
};

} // namespace

DockUtilityPreviewSection::DockUtilityPreviewSection(DockUtilityItem item, AppState& state, Binding binding, QWidget* parent)
    : WindowPreviewUtilityContent(parent), m_item(item), m_state(&state), m_binding(std::move(binding))
{
    setObjectName(QStringLiteral("dockUtilityPreviewSection"));
    m_title = new PreviewDrawerTitle(this);
    m_trailing = new QWidget(this);
    m_trailingLayout = new QHBoxLayout(m_trailing);
    m_trailingLayout->setContentsMargins(0, 0, 0, 0);
    m_trailingLayout->setSpacing(0);

    m_confirmation = new QWidget(m_trailing);
    auto* confirmation = new QHBoxLayout(m_confirmation);
    confirmation->setContentsMargins(0, 0, 0, 0);
    confirmation->setSpacing(int(kConfirmationSpacing));
    m_cancel = new TrashConfirmationCapsule(QStringLiteral("xmark"), QString(), m_confirmation);
    m_cancel->setObjectName(QStringLiteral("trashConfirmationCancel"));
    m_cancel->setToolTip(QuaymarkL10n::string(QStringLiteral("common.cancel"), QStringLiteral("Cancel")));
    m_empty = new TrashConfirmationCapsule(
        QString(), QuaymarkL10n::string(QStringLiteral("trash.empty.confirm.short"), QStringLiteral("Empty?")), m_confirmation);
    m_empty->setObjectName(QStringLiteral("trashConfirmationEmpty"));
    m_empty->setFont(QuaymarkFont::system(kEmptyFontSize, QFont::Medium));
    // The width follows the font it draws with.
    m_empty->setFixedWidth(int(std::ceil(QFontMetricsF(m_empty->font()).horizontalAdvance(m_empty->text())) + 2 * kEmptyPadding));
    m_empty->setToolTip(QuaymarkL10n::string(QStringLiteral("trash.empty.confirm.message"),
                                             QStringLiteral("This action can't be undone.")));
    confirmation->addWidget(m_cancel);
    confirmation->addWidget(m_empty);
    m_trailingLayout->addWidget(m_confirmation);

    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (m_binding.setConfirmingEmptyTrash)
            m_binding.setConfirmingEmptyTrash(false);
    });
    connect(m_empty, &QAbstractButton::clicked, this, [this] {
        // The flag first: emptying may take a while and the row shows the actions again at once.
        if (m_binding.setConfirmingEmptyTrash)
            m_binding.setConfirmingEmptyTrash(false);
        if (m_state)
            m_state->emptyTrash();
    });

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_grid = new QWidget;
    setClearScrollContent(m_scroll, m_grid);

    const TrashInfo& info = state.trashInfo();
    m_lastItemCount = info.itemCount;
    m_lastUnavailable = state.isTrashInfoUnavailable();
    m_lastShowsTrash = state.settings().showTrash;
    connect(&state, &AppState::trashInfoChanged, this, &DockUtilityPreviewSection::stateChanged);
    connect(&state, &AppState::changed, this, &DockUtilityPreviewSection::stateChanged);
    connect(&state, &AppState::settingsChanged, this, &DockUtilityPreviewSection::stateChanged);

    rebuildCard();
    rebuildTrailing();
    relayout();
}

double DockUtilityPreviewSection::panelFontSize() const
{
    return QuaymarkSetting<double>(QStringLiteral("Quaymark.panelFontSize"), 14).value();
}

WindowPreviewGridLayout DockUtilityPreviewSection::layout(double availableWidth, double totalHeight)
{
    const double maximumHeight = std::max(std::max(totalHeight - 2 * topPadding, 1.0), smallestMaximumHeight);
    return WindowPreviewLayoutPolicy::layout(1, availableWidth, maximumHeight);
}

bool DockUtilityPreviewSection::showsConfirmation() const
{
    return m_binding.isConfirmingEmptyTrash && m_binding.isConfirmingEmptyTrash();
}

void DockUtilityPreviewSection::setTitle(const QString& title)
{
    m_titleText = title;
    rebuildTrailing();
}

void DockUtilityPreviewSection::setHeaderActions(const QList<HorizontalAppHoverAction>& actions,
                                                 std::function<void(const HorizontalAppHoverAction&)> perform)
{
    m_actions = actions;
    m_perform = std::move(perform);
    rebuildTrailing();
}

void DockUtilityPreviewSection::confirmationChanged()
{
    rebuildTrailing();
}

void DockUtilityPreviewSection::stateChanged()
{
    if (!m_state)
        return;
    const int count = m_state->trashInfo().itemCount;
    const bool unavailable = m_state->isTrashInfoUnavailable();
    const bool showsTrash = m_state->settings().showTrash;
    const bool emptied = count != m_lastItemCount && count == 0;
    const bool becameUnavailable = unavailable != m_lastUnavailable && unavailable;
    const bool trashTurnedOff = showsTrash != m_lastShowsTrash && !showsTrash;
    const bool cardChanged = count != m_lastItemCount || unavailable != m_lastUnavailable
                             || (m_trashCard && m_trashCard->info().totalBytes != m_state->trashInfo().totalBytes);
    m_lastItemCount = count;
    m_lastUnavailable = unavailable;
    m_lastShowsTrash = showsTrash;
    if ((emptied || becameUnavailable) && m_binding.setConfirmingEmptyTrash)
        m_binding.setConfirmingEmptyTrash(false);
    if (cardChanged) {
        rebuildCard();
        relayout();
    }
    rebuildTrailing();
    if (trashTurnedOff && m_binding.closeDrawer)
        m_binding.closeDrawer(false);
}

void DockUtilityPreviewSection::rebuildTrailing()
{
    if (!m_state)
        return;
    const TrashInfo& info = m_state->trashInfo();
    const QIcon icon = info.itemCount < 1 ? TrashIconProvider::emptyTrashIcon() : TrashIconProvider::fullTrashIcon();
    m_title->setContent(icon, m_titleText, false, panelFontSize());

    const bool confirming = showsConfirmation();
    m_confirmation->setVisible(confirming);
    m_empty->setEnabled(!m_state->isTrashInfoUnavailable() && info.itemCount > 0);
    if (m_actionsCard) {
        retireWidget(m_actionsCard); // its button may be handling the click that changed the actions
        m_actionsCard = nullptr;
    }
    if (!confirming && !m_actions.isEmpty()) {
        auto perform = m_perform;
        auto* card = new HorizontalAppHoverActionsCard(m_actions, 0, 0, 8, false, false,
                                                       std::optional<HorizontalAppHoverActionsCard::PerformAction>(perform),
                                                       [](bool) {}, m_trailing);
        card->setObjectName(QStringLiteral("dockUtilityHeaderActions"));
        m_trailingLayout->addWidget(card);
        card->show();
        m_actionsCard = card;
    }
    relayout();
}

void DockUtilityPreviewSection::rebuildCard()
{
    if (!m_state)
        return;
    if (m_card) {
        retireWidget(m_card); // the card may be handling the click that changed the Trash
        m_card = nullptr;
        m_trashCard = nullptr;
    }
    if (m_state->isTrashInfoUnavailable()) {
        QPointer<AppState> state = m_state;
        m_card = new PermissionPreviewCard(
            QuaymarkL10n::string(QStringLiteral("trash.permission.show"), QStringLiteral("Click to Enable Trash")),
            panelFontSize(),
            [state] {
                if (state)
                    state->requestTrashDetailsPermission();
            },
            m_grid);
        m_card->setObjectName(QStringLiteral("trashPermissionCard"));
    } else {
        QPointer<AppState> state = m_state;
        const auto closeDrawer = m_binding.closeDrawer;
        m_trashCard = new TrashPreviewCard(
            m_state->trashInfo(), WindowPreviewGridLayout::cardWidthValue,
            [state, closeDrawer] {
                // The drawer goes at once, then the Trash opens.
                if (closeDrawer)
                    closeDrawer(true);
                if (state)
                    state->openTrash();
            },
            m_grid);
        m_trashCard->setObjectName(QStringLiteral("trashPreviewCard"));
        m_card = m_trashCard;
    }
    m_card->show();
}

void DockUtilityPreviewSection::resizeEvent(QResizeEvent* event)
{
    WindowPreviewUtilityContent::resizeEvent(event);
    relayout();
}

void DockUtilityPreviewSection::relayout()
{
    const WindowPreviewGridLayout grid = layout(width(), height());
    const double top = topPadding;
    // The title row: title on the left, the trailing content at its ideal size on the right.
    const QSize trailing = m_trailing->sizeHint();
    const double trailingWidth = trailing.width();
    const double titleWidth = std::max(width() - trailingWidth - 4 - titleSpacing, 0.0);
    m_title->setGeometry(0, int(top), int(std::min(titleWidth, double(m_title->sizeHint().width()))), int(titleRowHeight));
    m_trailing->setGeometry(int(width() - trailingWidth), int(top + (titleRowHeight - trailing.height()) / 2),
                            int(trailingWidth), trailing.height());

    // The cards under it: one cell of the grid's card width, scrolled when the height is short.
    const double gridTop = top + titleRowHeight + stackSpacing;
    const double cardHeight = m_card ? m_card->sizeHint().height() : TrashPreviewCard::height;
    if (m_card)
        m_card->setGeometry(0, 0, int(grid.cardWidth), int(cardHeight));
    m_grid->resize(int(grid.cardWidth), int(cardHeight));
    m_scroll->setGeometry(0, int(gridTop), int(grid.cardWidth), int(grid.gridHeight));
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!grid.requiresScroll)
        m_scroll->verticalScrollBar()->setValue(0);
}

} // namespace quaymark
