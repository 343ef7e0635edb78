#pragma once

#include "Models/RunningChildListDensity.hpp"
#include "Views/DivedNewThreadButton.hpp"
#include "Views/DivedSidebarRowsModel.hpp"
#include "Views/PanelListActionButton.hpp"

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace quaymark {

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

// One row of the conversation list: a header, a thread, the empty or the more row.
class DivedSidebarRowView : public LocalHoverRow {
    Q_OBJECT
public:
    DivedSidebarRowView(DivedSidebarRow row, Scheduler& scheduler, double fontSize, RunningChildListDensity density,
                        const QDateTime& now, QWidget* parent = nullptr);

    const DivedSidebarRow& row() const { return m_row; }
    // "thread:" + id for thread rows; empty otherwise.
    QString rowID() const;
    QString titleText() const;
    DivedSidebarRules::TrailingMark trailingMark() const { return m_mark; }
    DivedNewThreadButton* newThreadButton() const { return m_newThread; }
    double leadingTitleOffset() const { return m_titleOffset; }
    bool isCurrent() const { return m_current; }
    void setCurrent(bool current);
    // The tint shows while hovered or while the drawer shows this row's card.
    bool showsHoverTint() const;
    void setHighlighted(bool highlighted);

    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DivedSidebarRow m_row;
    DivedSidebarRules::TrailingMark m_mark = DivedSidebarRules::TrailingMark::none;
    DivedNewThreadButton* m_newThread = nullptr;
    double m_titleOffset = 0;
    bool m_current = false;
    bool m_highlighted = false;
};

// An assistant's conversation rows under its application: headers, thread rows, empty and more
// rows, rebuilt by key (position plus id) when the projects, the expansion or the counts change.
// It paints the rows' hover and current backgrounds reaching past each row.
class DivedSidebarRowsView : public QWidget {
    Q_OBJECT
public:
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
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
};

} // namespace quaymark
