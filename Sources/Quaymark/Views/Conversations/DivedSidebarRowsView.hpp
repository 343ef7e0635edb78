#pragma once

#include "Models/RunningAppsList/RunningChildListDensity.hpp"
#include "Views/Conversations/DivedNewThreadButton.hpp"
#include "Views/Conversations/DivedSidebarRowsModel.hpp"
#include "Views/Panel/List/PanelListActionButton.hpp"
#include "Views/PanelTimelineEntry.hpp"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QVBoxLayout;

namespace quaymark {

class Animator;
class Scheduler;

// What the list view keeps for its conversation rows while it lives: the threads shown per group,
// the thread last opened from a row and the persisted expansion sets. Main thread.
class DivedSidebarViewState : public QObject {
    Q_OBJECT
public:
    // The sets are read from `store`, else the store of the parent's widget tree, else the shared one.
    explicit DivedSidebarViewState(QuaymarkConfigurationStore* store = nullptr, QObject* parent = nullptr);

    const DivedSidebarExpansion& expansion() const { return m_expansion; }
    const QHash<QString, int>& visibleThreadCounts() const { return m_counts; }
    const std::optional<QString>& selectedThreadID() const { return m_selected; }
    // The row whose card the tab-preview drawer shows: it keeps its hover tint.
    const std::optional<QString>& previewHighlightID() const { return m_highlight; }

    void showMore(const DivedSidebarProjectInfo& project);
    void toggleSection(const DivedSidebarProjectInfo& section);
    // Collapsing forgets the group's count: the next expansion shows 5 again.
    void toggleGroup(const DivedSidebarProjectInfo& project);
    void select(const QString& threadID);
    void setPreviewHighlightID(const std::optional<QString>& id);

Q_SIGNALS:
    void changed();

private:
    DivedSidebarExpansion m_expansion;
    QHash<QString, int> m_counts;
    std::optional<QString> m_selected;
    std::optional<QString> m_highlight;
};

// What the rows do with a click or hover; each is optional.
struct DivedSidebarRowActions {
    DivedNewThreadActions newThread;
    std::function<void(const DivedSidebarThreadInfo&, ConversationPreviewKind)> openThread;
    std::function<void()> onBrowserTabClick;
    std::function<void(const ConversationPreview&, bool isHovering, const std::optional<QRectF>& rowFrame)>
        onConversationHover;
    std::function<void(bool isHovering)> onBrowserTabPreviewExclusionHover;
    // The card of a thread; asked on hover changes only.
    std::function<ConversationPreview(const DivedSidebarThreadInfo&, ConversationPreviewKind)> preview;
};

// One row of the conversation list: a header, a thread, the empty or the more row. A thread row
// given a timeline context stands in the time list or on the recently closed page: the
// application's icon leads it, it has no connector, and while hovered outside the closed page it
// shows the remove button in place of its trailing mark.
class DivedSidebarRowView : public LocalHoverRow {
    Q_OBJECT
public:
    // What stands before a thread's title.
    enum class LeadingSlot { none, flag, appIcon };

    static constexpr double currentFadeSeconds = 0.14;

    DivedSidebarRowView(DivedSidebarRow row, Scheduler& scheduler, double fontSize, RunningChildListDensity density,
                        const QDateTime& now, QWidget* parent = nullptr);
    DivedSidebarRowView(DivedSidebarRow row, std::optional<PanelTimelineRowContext> timeline, Scheduler& scheduler,
                        double fontSize, RunningChildListDensity density, const QDateTime& now, QWidget* parent = nullptr);
    ~DivedSidebarRowView() override;

    const DivedSidebarRow& row() const { return m_row; }
    const std::optional<PanelTimelineRowContext>& timeline() const { return m_timeline; }
    // "thread:" + id for thread rows; empty otherwise.
    QString rowID() const;
    QString titleText() const;
    // The mark shown now: the empty box under the remove button while that shows.
    DivedSidebarRules::TrailingMark trailingMark() const { return m_mark; }
    LeadingSlot leadingSlot() const { return m_leading; }
    bool hasConnector() const { return m_hasConnector; }
    DivedNewThreadButton* newThreadButton() const { return m_newThread; }
    // The "Remove from Timeline" button of an open timeline row (hidden unless hovered); else null.
    QAbstractButton* removeButton() const { return m_remove; }
    bool showsRemoveButton() const;
    double leadingTitleOffset() const { return m_titleOffset; }
    bool isCurrent() const { return m_current; }
    // The first call sets the state as the row is shown; later changes fade the current card in
    // or out in 0.14 s (ease-out) while small animations are allowed, else at once.
    void setCurrent(bool current);
    // How far the current card shows, 0 to 1.
    double currentAmount() const;
    bool isAnimatingCurrent() const;
    // The tint shows while hovered or while the drawer shows this row's card.
    bool showsHoverTint() const;
    void setHighlighted(bool highlighted);
    // The current card or hover tint in `area` (the row's frame grown by the hover outsets, in the
    // painter's coordinates).
    void paintBackground(QPainter& painter, const QRectF& area) const;

    std::function<void()> onClick;
    std::function<void()> onRemove;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // A click when released over the row, or where it was pressed: a row that slid or was laid
    // out anew under a pointer held still takes the click it was pressed for.
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showTrailing(bool hovering);

    DivedSidebarRow m_row;
    std::optional<PanelTimelineRowContext> m_timeline;
    DivedSidebarRules::TrailingMark m_mark = DivedSidebarRules::TrailingMark::none;
    LeadingSlot m_leading = LeadingSlot::none;
    bool m_hasConnector = false;
    DivedNewThreadButton* m_newThread = nullptr;
    QWidget* m_restingMark = nullptr;
    QWidget* m_removeBox = nullptr;
    QAbstractButton* m_remove = nullptr;
    double m_titleOffset = 0;
    bool m_current = false;
    bool m_currentKnown = false;
    bool m_highlighted = false;
    std::optional<QPointF> m_pressedAt; // screen point of the left press
    std::unique_ptr<Animator> m_currentFade;
};

// An assistant's conversation rows under its application: headers, thread rows, empty and more
// rows, rebuilt by key (position plus id) when the projects, the expansion or the counts change.
// It paints the rows' hover and current backgrounds reaching past each row.
class DivedSidebarRowsView : public QWidget {
    Q_OBJECT
public:
    static constexpr double visibleThreadsFadeSeconds = 0.2;

    DivedSidebarRowsView(DivedSidebarViewState* state, Scheduler& scheduler, QWidget* parent = nullptr);
    // The rows go first: their callbacks read this view's actions.
    ~DivedSidebarRowsView() override;

    void setActions(DivedSidebarRowActions actions) { m_actions = std::move(actions); }
    void setProjects(const QList<DivedSidebarProjectInfo>& projects, double fontSize, RunningChildListDensity density);
    // What the current-conversation test reads.
    void setCurrentContext(const std::optional<quint32>& activeWindowID, const QList<RunningAppInfo>& runningApps);

    const QList<DivedSidebarRow>& rows() const { return m_rows; }
    QList<DivedSidebarRowView*> rowViews() const;
    DivedSidebarRowView* threadRow(const QString& threadID) const;
    int rowBuildCount() const { return m_rowBuilds; }
    // While thread rows that a change of a group's shown threads brought in fade in (0.2 s,
    // ease-in-out, only while small animations are allowed).
    bool isAnimatingVisibleThreads() const;
    // The height the view is held at while it grows or shrinks; none when it follows its rows.
    std::optional<int> heldHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A rebuild asked for while one runs (a retired row's hover leaving changes the state) runs
    // after it, once the rows are in order.
    void rebuild();
    void buildRows();
    void fadeIn(const QList<DivedSidebarRowView*>& rows);
    // Grows or shrinks from the height it had to the rows' new height over the same 0.2 s.
    void resizeSmoothly(int fromHeight);
    void releaseHeight();
    void applyCurrent();
    DivedSidebarRowView* makeRow(const DivedSidebarRow& row);

    QPointer<DivedSidebarViewState> m_state;
    Scheduler& m_scheduler;
    DivedSidebarRowActions m_actions;
    QVBoxLayout* m_layout = nullptr;
    QList<DivedSidebarProjectInfo> m_projects;
    QList<DivedSidebarRow> m_rows;
    QHash<QString, DivedSidebarRowView*> m_views; // by row key
    double m_fontSize = 14;
    RunningChildListDensity m_density = RunningChildListDensity::comfortable;
    std::optional<quint32> m_activeWindowID;
    QList<RunningAppInfo> m_runningApps;
    int m_rowBuilds = 0;
    // The ids of the threads shown per group, as of the last build.
    QHash<QString, QStringList> m_visibleThreadIDs;
    bool m_built = false;
    bool m_rebuilding = false;
    bool m_rebuildAgain = false;
    std::unique_ptr<Animator> m_threadsFade;
    std::unique_ptr<Animator> m_heightChange;
    QList<QPointer<DivedSidebarRowView>> m_fading;
};

} // namespace quaymark
