#pragma once

#include "Persistence/QuaymarkSetting.hpp"
#include "Services/Conversations/ConversationPreview.hpp"
#include "Views/PanelTimelineMerge.hpp"
#include "Views/Timeline/PanelTimelineSection.hpp"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace quaymark {

class BrowserClosedTabStore;
class BrowserTabRowsController;
class DivedSidebarRowView;
class DivedSidebarViewState;
class PanelListNavigator;
class PanelRowRemovalTransition;
class RunningAppsListModel;
class RunningAppsState;
class TimelineClosedItemStore;

// The time section of the vertical list: the time page (day headers, then tab, thread and note
// rows) or the recently closed page (closed tabs, threads and notes), as the navigator says. Rows
// are kept by their position key (id and occurrence), so a tab that stays keeps its row. It
// rebuilds, once per turn of the event loop, after any change of what it reads. Main thread.
class PanelTimelineView final : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        RunningAppsListModel* model = nullptr;
        RunningAppsState* state = nullptr;
        BrowserTabRowsController* tabRows = nullptr;
        // The shared ones when null.
        PanelListNavigator* navigator = nullptr;
        TimelineClosedItemStore* closedItems = nullptr;
        BrowserClosedTabStore* closedTabs = nullptr;
        PanelRowRemovalTransition* removal = nullptr;
        // The conversation rows' state: the thread last opened from the list (shared with the
        // rows under the assistants); one of the view's own when null.
        DivedSidebarViewState* conversations = nullptr;
        // Hides a centred panel and its drawers before a reopened tab comes forward; the panel
        // controller's when empty.
        std::function<void()> prepareForContentActivation;
        // Opens a note through its feed; nothing opens where no feed is there.
        std::function<void(const PanelTimelineNote&)> openNote;
    };

    explicit PanelTimelineView(Environment environment, QWidget* parent = nullptr);
    ~PanelTimelineView() override;

    // Only an active view reads and builds; activating builds at once.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // Builds now (also what a queued rebuild runs).
    void rebuild();

    const PanelTimelinePage& page() const { return m_page; }
    // The row keys shown, in order ("time/" or "closed/", then "day|…" for headers, "row|…" for
    // rows), and their widgets.
    const QStringList& rowKeys() const { return m_keys; }
    QWidget* rowWidget(const QString& key) const { return m_widgets.value(key); }
    QList<QWidget*> rows() const;
    QWidget* placeholder() const { return m_placeholder; }

    // The card of a note row: the note as its reader finds it (an Obsidian note by its file), under
    // the icon of its application (`appIcon` of "md.obsidian" or "notion.id"), no project name.
    static ConversationPreview notePreview(const PanelTimelineNote& note,
                                           const std::function<std::optional<QIcon>(const QString& bundle)>& appIcon);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scheduleRebuild();
    QWidget* makeRow(const QString& key, const PanelTimelineEntry& entry, const PanelTimelineRowContext& context,
                     QWidget* reuse);
    QWidget* makeClosedTabRow(const BrowserClosedTabStore::Entry& entry, bool showsAppBadge);
    QWidget* makeThreadRow(const PanelTimelineEntry& entry, const PanelTimelineRowContext& context);
    void removeThread(const PanelTimelineEntry& entry);
    // The remove button of a thread or note: the row leaves through the removal transition and
    // the closed items record it with its activity time.
    void removeFromTimeline(const QString& id, const QDateTime& activity);
    void openThread(const PanelTimelineEntry& entry, bool isClosed);
    // The current card and preview highlight of the thread rows.
    void applyThreadStates();
    void removeNote(const PanelTimelineEntry& entry);
    void openNote(const PanelTimelineEntry& entry, bool isClosed);
    void reopenTab(const BrowserClosedTabStore::Entry& entry);
    PanelListNavigator& navigator() const;
    TimelineClosedItemStore* closedItems() const;
    BrowserClosedTabStore* closedTabs() const;

    Environment m_env;
    bool m_active = false;
    bool m_rebuildQueued = false;
    QVBoxLayout* m_layout = nullptr;
    PanelTimelinePage m_page;
    QStringList m_keys;
    QHash<QString, QWidget*> m_widgets;
    QList<QWidget*> m_rows; // the widgets of the "row|" keys, in order
    QHash<QString, QString> m_signatures; // what each non-tab row was made from
    QWidget* m_placeholder = nullptr;
    QPointer<DivedSidebarViewState> m_conversations;
    QDateTime m_now;
    int m_builds = 0;
    QuaymarkSetting<double> m_panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14};
};

} // namespace quaymark
