#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include "Views/Panel/List/PanelScrollSpyLink.hpp"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

// Knows where the vertical list's group headers are, publishes the group whose header is pinned
// at the top of the visible list, and scrolls the list to a group's header on request, keeping the
// request until that header exists, then keeping that header at the top while rows above it come
// and go, until something else scrolls the list. Headers make themselves known through
// PanelGroupHeaderAnchor.
// The panel hands in the list's clip view (a scroll area's viewport) and a scroll handler. Main
// thread.
class PanelListScrollSpy : public PanelScrollSpyLink {
    Q_OBJECT
public:
    // Scrolls the list so that the document y is at the top; answers the y it used.
    using ScrollHandler = std::function<double(double documentY)>;

    struct HeaderTop {
        QString id;
        // Points from the visible area's top edge down to the header's top edge.
        double y = 0;
        bool operator==(const HeaderTop&) const = default;
    };

    explicit PanelListScrollSpy(QObject* parent = nullptr);
    ~PanelListScrollSpy() override;

    static PanelListScrollSpy& shared();
    static void installShared(PanelListScrollSpy* spy);

    std::optional<QString> selectedGroupID() const override { return m_selectedGroupID; }
    void scrollToGroup(const QString& groupID) override { scrollTo(groupID); }
    void clearPendingGroup() override { clearPendingGroupID(); }

    void setScrollHandler(ScrollHandler handler) { m_scrollHandler = std::move(handler); }
    bool hasScrollHandler() const { return bool(m_scrollHandler); }
    // Calls the scroll handler with the document y; false when none is installed.
    bool scrollToDocumentY(double documentY);
    void setClipView(QWidget* clipView) { m_clipView = clipView; }
    QWidget* clipView() const { return m_clipView; }

    // Records a header anchor of the group; refreshes once, after the events already posted, for all
    // registrations of a turn.
    void registerAnchor(QWidget* view, const QString& groupID);
    // Brings the group's header top to the top of the visible area, now or once it can be measured.
    void scrollTo(const QString& groupID);
    void refresh();

    const std::optional<QString>& pendingGroupID() const { return m_pendingGroupID; }
    void clearPendingGroupID() { m_pendingGroupID.reset(); m_followedGroupID.reset(); }
    // The group scrolled to whose header the list keeps at the top.
    const std::optional<QString>& followedGroupID() const { return m_followedGroupID; }

    // Every group with a live header inside the clip view, with its header's top.
    QList<HeaderTop> shownTops() const;
    // The header's top in document coordinates: the scroll offset that brings it to the top.
    std::optional<double> headerTop(const QString& groupID) const;
    // How far the clip view is scrolled down (its bounds' origin).
    double scrollOffset() const;
    // The group pinned at the top: none near the list's top (offset below 1); else the header
    // nearest above the top edge (half a point of tolerance), the earlier one on equal tops.
    static std::optional<QString> pinnedGroup(const QList<HeaderTop>& tops, double offset);

private:
    void scrollToPendingGroup();
    void scrollFollowing(double documentY);
    void followScrolledGroup();
    double scrollMaximum() const;

    std::optional<QString> m_selectedGroupID;
    ScrollHandler m_scrollHandler;
    QPointer<QWidget> m_clipView;
    // By group id, in the order the groups first registered.
    QList<std::pair<QString, QList<QPointer<QWidget>>>> m_headers;
    std::optional<QString> m_pendingGroupID;
    std::optional<QString> m_followedGroupID;
    // The offset the list took for the followed group.
    double m_followedOffset = 0;
    bool m_scrolling = false;
    bool m_followQueued = false;
    int m_followCorrections = 0;
    bool m_refreshQueued = false;
};

// The invisible background of a group header: it covers the header, takes no pointer input and
// registers itself with the scroll spy whenever it is shown, laid out anew, given another parent,
// or moved in the list with a widget it stands in (a row sliding to its place).
class PanelGroupHeaderAnchor : public QWidget {
    Q_OBJECT
public:
    PanelGroupHeaderAnchor(QString groupID, QWidget* header, PanelListScrollSpy* spy = nullptr);

    const QString& groupID() const { return m_groupID; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    // The widgets between the header and the list's document, watched for their moves.
    void watchHolders();
    void announce();

    QString m_groupID;
    QPointer<PanelListScrollSpy> m_spy;
    QList<QPointer<QWidget>> m_holders;
};

} // namespace quaymark
