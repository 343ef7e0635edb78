#pragma once

#include "Models/Notes/NotionSidebarModels.hpp"
#include "Models/RunningAppsList/RunningChildListDensity.hpp"
#include "Services/Conversations/ConversationPreview.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace quaymark {

class NotificationCenter;
class NotionSidebarNoteRow;
class NotionSidebarStore;

// The title of one group with its fold chevron; the whole row toggles the group.
class NotionSidebarGroupHeader final : public QAbstractButton {
    Q_OBJECT
public:
    NotionSidebarGroupHeader(QString title, bool collapsed, double fontSize, RunningChildListDensity density,
                             QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_collapsed;
    double m_fontSize;
    RunningChildListDensity m_density;
};

// The notes of one Notion or Obsidian process under its row of the running-apps list: the groups
// of the store's snapshot (with fold headers when there are several), their rows (5 recents when
// there are several groups, else 20, and 20 more per "Show More"), status rows for an incomplete
// or empty list and a failed open, and, while there is no snapshot, a guide button that refreshes
// or starts the Full Disk Access flow. The store reads while the panel shows and not every group
// is folded. Main thread.
class NotionSidebarSection final : public QWidget {
    Q_OBJECT
public:
    // What the section is compared by.
    struct Inputs {
        qint32 pid = 0;
        double fontSize = 14;
        RunningChildListDensity density = RunningChildListDensity::comfortable;
        double titleSpacing = 8;
        std::optional<QString> highlightedID;
        bool obsidian = false;
        bool operator==(const Inputs&) const = default;
    };
    struct Hooks {
        std::function<bool()> isBusy;
        std::function<void()> prepare;
        std::function<ConversationPreview(const NotionSidebarEntry&)> notePreview;
        std::function<void(const ConversationPreview&, bool hovering, const std::optional<QRectF>& frame)> onPreviewHover;
    };
    // What the section asks of the program; tests replace it.
    struct Environment {
        std::function<bool()> isPanelShown;         // empty: the panel controller's answer
        QPointer<PermissionFlowCoordinator> permissionFlow;
        NotificationCenter* notifications = nullptr; // empty: the shared centre
        // Shows the modal alert; empty: a message box.
        std::function<void(const QString& title, const QString& text, const QString& button)> presentAlert;
    };
    static Environment& environment();

    static constexpr int recentsLimitWithGroups = 5;
    static constexpr int groupLimit = 20;
    static constexpr int moreStep = 20;

    NotionSidebarSection(std::shared_ptr<NotionSidebarStore> store, Inputs inputs, Hooks hooks, QWidget* parent = nullptr);
    ~NotionSidebarSection() override;

    // New inputs: redrawn only when they differ.
    void setInputs(Inputs inputs);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    const Inputs& inputs() const { return m_inputs; }
    NotionSidebarStore* store() const { return m_store.get(); }

    // What follows an open: a permission flow, or the message when the panel is hidden.
    static void handleOpenResult(NotionSidebarOpenResult result, bool obsidian);
    // The entries of a group left after hiding the descendants of every folded entry.
    static QList<NotionSidebarEntry> visibleEntries(const QList<NotionSidebarEntry>& entries, const QSet<QUuid>& expanded);
    // The guide's tooltip for the store's read result.
    static QString readStatus(const std::optional<NotionSidebarReadResult>& result, bool obsidian);

    // For tests and the list: what is shown now.
    QList<NotionSidebarNoteRow*> noteRows() const;
    QList<NotionSidebarGroupHeader*> groupHeaders() const;
    QList<QAbstractButton*> moreButtons() const;
    QStringList statusTexts() const;
    QAbstractButton* guideButton() const { return m_guide; }
    bool isPanelVisible() const { return m_panelVisible; }
    bool wantsReading() const;
    int rebuildCount() const { return m_rebuilds; }

public Q_SLOTS:
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncActivity();
    void rebuild();
    NotionSidebarNoteRow* noteRow(const NotionSidebarEntry& entry);
    QWidget* statusRow(const QString& text);
    QAbstractButton* unavailableGuide();
    void open(const NotionSidebarEntry& entry);
    void toggleGroup(NotionSidebarGroupKind kind);
    std::function<bool()> busyTest() const;

    std::shared_ptr<NotionSidebarStore> m_store;
    Inputs m_inputs;
    Hooks m_hooks;
    bool m_panelVisible = false;
    const QUuid m_owner = QUuid::createUuid();
    QSet<NotionSidebarGroupKind> m_collapsed;
    QHash<NotionSidebarGroupKind, int> m_displayLimits;
    std::optional<NotionSidebarSource> m_shownSource;

    QVBoxLayout* m_layout = nullptr;
    QHash<QString, NotionSidebarNoteRow*> m_rows; // by row id
    QList<QWidget*> m_others;                     // everything else shown, in order
    QAbstractButton* m_guide = nullptr;
    int m_rebuilds = 0;
};

} // namespace quaymark
