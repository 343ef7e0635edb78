#include "Views/LinkPreviews/LinkShortcutPreviewSection.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Services/LinkPreviews/LinkShortcutPreviewStore.hpp"
#include "Shortcuts/ShortcutLocalFile.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Style/PreviewCardSelection.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Widgets/ClearScrollContent.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"
#include "Views/WindowPreviews/WindowPreviewFallbackCards.hpp"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

// The highlight reaches this far beyond a card.
constexpr double kLinkSelectionOutset = PreviewCardSelection::outset;
constexpr double kLinkNoticeIconSize = 28;
constexpr double kLinkNoticeSpacing = 9;


// The empty-folder and not-found notice: the icon over its title, centred, 150 high.
QWidget* makeLinkNotice(const QString& title, const QString& symbol, QWidget* parent)
{
    auto* notice = new QWidget(parent);
    notice->setObjectName(QStringLiteral("linkPreviewNotice"));
    auto* layout = new QVBoxLayout(notice);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(kLinkNoticeSpacing));
    layout->addStretch();
    QColor tint = QuaymarkThemeColors::secondaryText().resolve();
    tint.setAlphaF(tint.alphaF() * 0.62f);
    auto* icon = new QLabel(notice);
    icon->setFixedSize(34, 30);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(previewIconOrBlank(symbol, kLinkNoticeIconSize, tint, notice->devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto* text = new QLabel(title, notice);
    text->setObjectName(QStringLiteral("linkPreviewNoticeTitle"));
    text->setFont(QuaymarkFont::system(12, QFont::Medium));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, QuaymarkThemeColors::secondaryText().resolve());
    text->setPalette(palette);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addStretch();
    return notice;
}

} // namespace

LinkShortcutPreviewSection::LinkShortcutPreviewSection(QUuid shortcutID, AppState& state, LinkShortcutPreviewStore& store,
                                                       Binding binding, QWidget* parent)
    : QWidget(parent), m_shortcutID(std::move(shortcutID)), m_state(&state), m_store(&store), m_binding(std::move(binding))
{
    setObjectName(QStringLiteral("linkShortcutPreviewSection"));
    m_title = new PreviewDrawerTitle(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_grid = new PreviewCardSelectionCanvas;
    setClearScrollContent(m_scroll, m_grid);
    connect(&store, &LinkShortcutPreviewStore::contentsChanged, this, [this](const QUuid& id) {
        if (id == m_shortcutID)
            rebuild();
    });
    connect(&state, &AppState::settingsChanged, this, &LinkShortcutPreviewSection::rebuild);
    rebuild();
}

std::optional<ShortcutItem> LinkShortcutPreviewSection::shortcut() const
{
    if (!m_state)
        return std::nullopt;
    for (const ShortcutItem& item : m_state->settings().shortcuts) {
        if (item.id == m_shortcutID)
            return item;
    }
    return std::nullopt;
}

void LinkShortcutPreviewSection::setIcon(std::optional<QIcon> icon)
{
    m_icon = std::move(icon);
    const auto item = shortcut();
    m_title->setContent(m_icon, item ? item->title : QString(), true, panelFontSize());
}

double LinkShortcutPreviewSection::panelFontSize() const
{
    return QuaymarkSetting<double>(QStringLiteral("Quaymark.panelFontSize"), 14).value();
}

void LinkShortcutPreviewSection::rebuild()
{
    using Kind = LinkPreviewContent::Kind;
    const std::optional<ShortcutItem> item = shortcut();
    m_title->setContent(m_icon, item ? item->title : QString(), true, panelFontSize());
    const std::optional<LinkPreviewContent> content = m_store ? m_store->content(m_shortcutID) : std::nullopt;
    if (m_built && content == m_content)
        return;
    m_built = true;
    m_content = content;

    qDeleteAll(m_cards);
    m_cards.clear();
    delete m_permission;
    m_permission = nullptr;
    delete m_notice;
    m_notice = nullptr;
    m_noticeText.clear();
    m_hovered.reset();
    m_highlighted.reset();

    QList<LinkPreviewCard::Target> targets;
    if (content) {
        switch (content->kind) {
        case Kind::items:
        case Kind::file:
            for (const QUrl& url : content->urls)
                targets.append({LinkPreviewCard::Target::Kind::file, url});
            break;
        case Kind::app:
            for (const QUrl& url : content->urls)
                targets.append({LinkPreviewCard::Target::Kind::app, url});
            break;
        case Kind::needsPermission:
            m_permission = new PermissionPreviewCard(
                QuaymarkL10n::string(QStringLiteral("permission.preview.enable"), QStringLiteral("Click to Enable Preview")),
                panelFontSize(),
                [this] {
                    if (const auto current = shortcut(); current && m_store)
                        m_store->requestPermission(*current);
                },
                this);
            break;
        case Kind::needsScreenRecording: {
            const bool restart = m_store && m_store->screenRecordingState() == ScreenRecordingEffectiveState::needsRestart;
            const QString title = restart
                                      ? QuaymarkL10n::string(QStringLiteral("permission.restart"), QStringLiteral("Restart Quaymark"))
                                      : QuaymarkL10n::string(QStringLiteral("linkPreview.enablePreview"), QStringLiteral("Enable Preview"));
            m_permission = new PermissionPreviewCard(title, panelFontSize(),
                                                     [this] {
                                                         if (const auto current = shortcut(); current && m_store)
                                                             m_store->requestScreenRecording(*current);
                                                     },
                                                     this);
            break;
        }
        case Kind::empty:
            m_noticeText = QuaymarkL10n::string(QStringLiteral("linkPreview.emptyFolder"), QStringLiteral("Empty Folder"));
            m_notice = makeLinkNotice(m_noticeText, QStringLiteral("folder"), this);
            break;
        case Kind::missing:
            m_noticeText = QuaymarkL10n::string(QStringLiteral("linkPreview.missing"), QStringLiteral("Not Found"));
            m_notice = makeLinkNotice(m_noticeText, QStringLiteral("questionmark.folder"), this);
            break;
        }
    }
    const bool captions = targets.size() > 1;
    const double cardWidth = WindowPreviewGridLayout::cardWidthValue;
    for (const LinkPreviewCard::Target& target : targets) {
        auto* card = new LinkPreviewCard(target, cardWidth, captions, m_binding.cards, m_grid);
        card->onHoverChange = [this, target](bool hovering) { cardHoverChanged(target, hovering); };
        card->activate = [this, target] { activateCard(target); };
        card->show();
        m_cards.append(card);
    }
    if (m_permission)
        m_permission->show();
    if (m_notice)
        m_notice->show();
    relayout();
}

void LinkShortcutPreviewSection::relayout()
{
    const int count = m_store ? m_store->cardCount(m_shortcutID) : 0;
    const double available = std::max(double(width()), 1.0);
    m_layout = WindowPreviewLayoutPolicy::layout(count, available, std::max(double(height()) - 20, smallestMaximumHeight));
    m_stackHeight = count > 0 && !m_cards.isEmpty() ? m_layout.gridHeight + titleRowHeight + stackSpacing : blankStackHeight;

    m_title->setGeometry(0, int(topPadding), std::max(width(), 1), int(titleRowHeight));
    const int contentTop = int(topPadding + titleRowHeight + stackSpacing);
    // The cards sit 5 points in from the canvas's edges so the highlight fits around them.
    const int outset = int(kLinkSelectionOutset);
    const int columns = std::max(m_layout.columns, 1);
    const double rowHeight = WindowPreviewGridLayout::rowHeight(int(m_cards.size()));
    for (int i = 0; i < m_cards.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        m_cards[i]->move(outset + int(column * (m_layout.cardWidth + WindowPreviewGridLayout::spacing)),
                         outset + int(row * (rowHeight + WindowPreviewGridLayout::spacing)));
    }
    const int rows = m_cards.isEmpty() ? 0 : int((m_cards.size() + columns - 1) / columns);
    const double naturalHeight = rows * rowHeight + std::max(rows - 1, 0) * WindowPreviewGridLayout::spacing;
    const double gridWidth = columns * m_layout.cardWidth + (columns - 1) * WindowPreviewGridLayout::spacing;
    m_grid->resize(int(gridWidth) + 2 * outset, int(std::ceil(naturalHeight)) + 2 * outset);
    m_scroll->setVisible(!m_cards.isEmpty());
    m_scroll->setVerticalScrollBarPolicy(m_layout.requiresScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->setGeometry(-outset, contentTop - outset, int(std::max(gridWidth, available)) + 2 * outset,
                          int(std::ceil(m_layout.gridHeight)) + 2 * outset);
    if (m_permission)
        m_permission->setGeometry(0, contentTop, std::max(width(), 1), int(noticeHeight));
    if (m_notice)
        m_notice->setGeometry(0, contentTop, std::max(width(), 1), int(noticeHeight));
    applyHighlight();
}

void LinkShortcutPreviewSection::cardHoverChanged(const LinkPreviewCard::Target& target, bool hovering)
{
    if (hovering)
        m_hovered = target;
    else if (m_hovered == target)
        m_hovered.reset();
    applyHighlight();
}

void LinkShortcutPreviewSection::applyHighlight()
{
    QList<LinkPreviewCard::Target> targets;
    for (const LinkPreviewCard* card : std::as_const(m_cards))
        targets.append(card->target());
    m_highlighted = WindowPreviewCardHighlightPolicy::highlightedID(targets, m_hovered, std::optional<LinkPreviewCard::Target>());
    auto* canvas = static_cast<PreviewCardSelectionCanvas*>(m_grid);
    canvas->highlighted = nullptr;
    for (LinkPreviewCard* card : std::as_const(m_cards)) {
        const bool highlighted = m_highlighted && card->target() == *m_highlighted;
        card->setHighlighted(highlighted);
        if (highlighted)
            canvas->highlighted = card;
    }
    m_grid->update();
}

void LinkShortcutPreviewSection::activateCard(const LinkPreviewCard::Target& target)
{
    const std::optional<ShortcutItem> current = shortcut();
    if (m_binding.closeDrawer)
        m_binding.closeDrawer(true);
    if (m_binding.prepareForContentActivation)
        m_binding.prepareForContentActivation();
    const std::optional<QUrl> own = current ? localFileURL(*current) : std::nullopt;
    if (target.kind == LinkPreviewCard::Target::Kind::file && (!own || *own != target.url)) {
        // A folder's item opens on its own.
        if (m_binding.openURL)
            m_binding.openURL(target.url);
        return;
    }
    if (current && m_binding.launch)
        m_binding.launch(*current);
}

void LinkShortcutPreviewSection::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

} // namespace quaymark
