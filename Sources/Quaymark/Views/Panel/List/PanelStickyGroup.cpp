#include "Views/Panel/List/PanelStickyGroup.hpp"

#include <QVBoxLayout>

#include <algorithm>

namespace quaymark {

PanelStickyGroup::PanelStickyGroup(Content content, PanelScrollSpyLink* spy, QWidget* parent)
    : QWidget(parent)
    , m_content(std::move(content))
{
    setObjectName(QStringLiteral("stickyGroupHeader"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setSpy(spy);
}

void PanelStickyGroup::setSpy(PanelScrollSpyLink* spy)
{
    disconnect(m_spyConnection);
    m_spy = spy;
    if (spy)
        m_spyConnection = connect(spy, &PanelScrollSpyLink::selectedGroupIDChanged, this, &PanelStickyGroup::reload);
    reload();
}

void PanelStickyGroup::reload()
{
    const std::optional<QString> selected = m_spy ? m_spy->selectedGroupID() : std::nullopt;
    const QString key = (selected && m_key) ? m_key(*selected) : QString();
    if (m_header && m_key && selected && *selected == m_shownID && key == m_shownKey)
        return;
    m_shownKey = key;
    if (m_header) {
        layout()->removeWidget(m_header);
        m_header->hide();
        m_header->deleteLater();
        m_header = nullptr;
    }
    QWidget* made = (selected && m_content) ? m_content(*selected, this) : nullptr;
    m_header = made;
    const QString shown = made ? *selected : QString();
    if (made) {
        layout()->addWidget(made);
        made->show();
    }
    setVisible(made != nullptr);
    if (shown != m_shownID) {
        m_shownID = shown;
        Q_EMIT shownGroupChanged();
    }
}

double PanelStickyHeaderMask::opacityAt(double y) const
{
    const double hidden = hiddenHeight();
    if (y < hidden)
        return 0;
    const double fade = effectiveFadeHeight();
    if (fade <= 0 || y >= hidden + fade)
        return 1;
    return std::clamp((y - hidden) / fade, 0.0, 1.0);
}

} // namespace quaymark
