#include "Views/Volumes/VolumeStackDrawerSection.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuickUtilityIcon.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalAppHoverActionsCard.hpp"
#include "Views/Volumes/VolumeStackDrawer.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quaymark {

namespace {
qsizetype mountedCount(const QList<MountedVolumeInfo>& volumes)
{
    return std::count_if(volumes.begin(), volumes.end(), [](const MountedVolumeInfo& v) { return v.isMounted(); });
}
} // namespace

VolumeStackDrawerSection::VolumeStackDrawerSection(AppState& state, VolumeCardMaker cards, Hooks hooks, QWidget* parent)
    : WindowPreviewUtilityContent(parent)
    , m_state(state)
    , m_maker(std::move(cards))
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("volumeStackDrawerSection"));
    setFixedWidth(int(sectionWidth));
    const double f = VolumeStackDrawer::panelFontSize(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(VolumeStackDrawer::cardSpacing));

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("volumeDrawerHeader"));
    m_header->setFixedHeight(int(VolumeStackDrawer::headerHeight));
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(new DrawerTitleIcon(VolumeStackDrawer::icon(), m_header), 0, Qt::AlignVCenter);
    m_title = new QLabel(QuaymarkL10n::string(QStringLiteral("volume.title"), QStringLiteral("Volumes")), m_header);
    m_title->setObjectName(QStringLiteral("volumeDrawerTitle"));
    m_title->setFont(QuaymarkFont::system(std::max(f + 4, 12.0), QFont::DemiBold));
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addSpacing(4);
    header->addStretch(1);
    column->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("volumeDrawerCards"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_column->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(m_column);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(int(VolumeStackDrawer::cardSpacing));
    list->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_scroll->setWidget(m_column);
    column->addWidget(m_scroll, 1);

    m_shownCount = m_state.mountedVolumes().size();
    m_shownMountedCount = mountedCount(m_state.mountedVolumes());
    connect(&m_state, &AppState::mountedVolumesChanged, this, &VolumeStackDrawerSection::volumesChanged);
    reload();
}

void VolumeStackDrawerSection::setTitle(const QString& title)
{
    if (!title.isEmpty())
        m_title->setText(title);
}

void VolumeStackDrawerSection::setHeaderActions(const QList<HorizontalAppHoverAction>& actions,
                                                std::function<void(const HorizontalAppHoverAction&)> perform)
{
    delete m_actions;
    if (actions.isEmpty())
        return;
    std::optional<HorizontalAppHoverActionsCard::PerformAction> performAction;
    if (perform)
        performAction = std::move(perform);
    auto* card = new HorizontalAppHoverActionsCard(actions, 0, 0, 8, false, true, std::move(performAction), [](bool) {},
                                                   m_header);
    card->setObjectName(QStringLiteral("volumeDrawerHeaderActions"));
    card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_header->layout()->addWidget(card);
    card->show();
    m_actions = card;
}

QList<QWidget*> VolumeStackDrawerSection::cards() const
{
    QList<QWidget*> result;
    for (const QString& id : m_order)
        result.append(m_cards.value(id));
    return result;
}

bool VolumeStackDrawerSection::isScrolling() const
{
    return m_column->sizeHint().height() > m_scroll->viewport()->height();
}

void VolumeStackDrawerSection::reload()
{
    if (!m_maker.make)
        return;
    auto* layout = static_cast<QVBoxLayout*>(m_column->layout());
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
    QHash<QString, QWidget*> kept;
    m_order.clear();
    // One card per listed volume, in the list's own order, kept by id.
    for (const MountedVolumeInfo& volume : m_state.mountedVolumes()) {
        if (kept.contains(volume.id))
            continue;
        QWidget* card = m_cards.take(volume.id);
        if (card && m_maker.update)
            m_maker.update(card, volume);
        if (!card)
            card = m_maker.make(volume, sectionWidth, nullptr, m_column);
        if (!card)
            continue;
        layout->addWidget(card);
        card->show();
        kept.insert(volume.id, card);
        m_order.append(volume.id);
    }
    // Later: the card may be the one whose button is being handled.
    for (QWidget* gone : std::as_const(m_cards)) {
        gone->hide();
        gone->deleteLater();
    }
    m_cards = std::move(kept);
}

void VolumeStackDrawerSection::volumesChanged()
{
    reload();
    const QList<MountedVolumeInfo>& volumes = m_state.mountedVolumes();
    const qsizetype count = volumes.size();
    const qsizetype mounted = mountedCount(volumes);
    if (count != m_shownCount) {
        m_shownCount = count;
        if (count > 1) {
            if (m_hooks.requestFrameReconcile)
                m_hooks.requestFrameReconcile();
            if (m_hooks.refreshTitle)
                m_hooks.refreshTitle();
            if (m_hooks.refreshActions)
                m_hooks.refreshActions();
        } else {
            // The panel stays under the pointer while the drawer beside it goes.
            if (m_hooks.protectPanelAtPointer)
                m_hooks.protectPanelAtPointer();
            if (m_hooks.closeDrawer)
                m_hooks.closeDrawer();
        }
    }
    if (mounted != m_shownMountedCount) {
        m_shownMountedCount = mounted;
        if (m_hooks.refreshTitle)
            m_hooks.refreshTitle();
        if (m_hooks.refreshActions)
            m_hooks.refreshActions();
    }
}

} // namespace quaymark
