#pragma once

#include "Views/Panel/List/PanelScrollSpyLink.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace quaymark {

// The copy of a group's header pinned at the top of the list while that group's header has
// scrolled past the top: whatever `content` makes for the spy's selected group, nothing while
// none is selected or `content` makes none.
class PanelStickyGroup final : public QWidget {
    Q_OBJECT
public:
    using Content = std::function<QWidget*(const QString& groupID, QWidget* parent)>;

    PanelStickyGroup(Content content, PanelScrollSpyLink* spy, QWidget* parent = nullptr);

    void setSpy(PanelScrollSpyLink* spy);
    // What the header for a group draws and acts on, as one text: while it stays the same for the
    // shown group, reload() keeps the header it has.
    void setContentKey(std::function<QString(const QString& groupID)> key) { m_key = std::move(key); }
    // Builds the header again for the current selection (the list's groups changed).
    void reload();
    const QString& shownGroupID() const { return m_shownID; }
    QWidget* header() const { return m_header; }

Q_SIGNALS:
    void shownGroupChanged();

private:
    Content m_content;
    std::function<QString(const QString&)> m_key;
    QString m_shownKey;
    QPointer<PanelScrollSpyLink> m_spy;
    QMetaObject::Connection m_spyConnection;
    QPointer<QWidget> m_header;
    QString m_shownID;
};

// The mask over the list's scrolled rows while a header is pinned: rows are hidden in a band as
// high as the pinned header and fade in over `fadeHeight` below it. With nothing pinned it leaves
// the rows alone.
struct PanelStickyHeaderMask {
    static constexpr double bandHeight = 30;

    bool pinned = false;
    double fadeHeight = 12;

    double hiddenHeight() const { return pinned ? bandHeight : 0; }
    double effectiveFadeHeight() const { return pinned ? fadeHeight : 0; }
    // How visible the content is at `y` points below the top of the masked view (0 ... 1).
    double opacityAt(double y) const;
};

} // namespace quaymark
