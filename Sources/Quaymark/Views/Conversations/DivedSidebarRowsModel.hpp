#pragma once

#include "Models/Conversations/DivedSidebarProjectInfo.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Services/Conversations/ConversationPreview.hpp"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

// The user's expand and collapse choices of the conversation groups: three sets of ids, each
// kept in a configuration text (sorted, one line feed between members). Main thread.
class DivedSidebarExpansion {
public:
    static inline const QString collapsedSectionIDsKey = QStringLiteral("Quaymark.divedCollapsedSectionIDs.v1");
    static inline const QString collapsedProjectIDsKey = QStringLiteral("Quaymark.divedCollapsedProjectIDs.v2");
    static inline const QString expandedProjectIDsKey = QStringLiteral("Quaymark.divedExpandedProjectIDs.v2");

    // `owner`: the widget whose tree may carry the configuration store.
    explicit DivedSidebarExpansion(QuaymarkConfigurationStore* store = nullptr, const QObject* owner = nullptr);

    // A text split at line feeds, empty pieces dropped; a set sorted and joined with line feeds.
    static QSet<QString> readSet(const QString& text);
    static QString writeSet(const QSet<QString>& set);

    QSet<QString> collapsedSectionIDs() const { return readSet(m_collapsedSections.value()); }
    QSet<QString> collapsedProjectIDs() const { return readSet(m_collapsedProjects.value()); }
    QSet<QString> expandedProjectIDs() const { return readSet(m_expandedProjects.value()); }
    void setCollapsedSectionIDs(const QSet<QString>& ids) const { m_collapsedSections.setValue(writeSet(ids)); }
    void setCollapsedProjectIDs(const QSet<QString>& ids) const { m_collapsedProjects.setValue(writeSet(ids)); }
    void setExpandedProjectIDs(const QSet<QString>& ids) const { m_expandedProjects.setValue(writeSet(ids)); }

    static QString customSectionKey(const DivedSidebarProjectInfo& section);
    static QString projectlessKey(const DivedSidebarProjectInfo& project);

    bool isSectionCollapsed(const DivedSidebarProjectInfo& section) const;
    bool isGroupExpanded(const DivedSidebarProjectInfo& project) const;
    void toggleSection(const DivedSidebarProjectInfo& section) const;
    // A folder project moves between the collapsed and the expanded set; a project-less group
    // toggles its "projectless:" member.
    void toggleGroup(const DivedSidebarProjectInfo& project) const;
    void toggleProject(const DivedSidebarProjectInfo& project) const;

    // Calls `changed` after every change of the store that holds the sets.
    QMetaObject::Connection observe(QObject* receiver, std::function<void()> changed) const;

private:
    QuaymarkSetting<QString> m_collapsedSections;
    QuaymarkSetting<QString> m_collapsedProjects;
    QuaymarkSetting<QString> m_expandedProjects;
};

// One row of an assistant's conversation list under its application.
struct DivedSidebarRow {
    enum class Kind { sectionHeader, projectHeader, thread, empty, more };

    Kind kind = Kind::thread;
    // Position in the list plus the kind and id: thread ids may repeat across groups.
    QString key;
    DivedSidebarProjectInfo project; // the header's, the empty or more row's group, a thread's group
    DivedSidebarThreadInfo thread;   // thread rows only
    ConversationPreviewKind conversationKind = ConversationPreviewKind::dived;
    bool isPinned = false;
    double indent = 0;                 // leading indent: members of a custom section
    bool isExpanded = false;           // headers
    bool hasNewThreadButton = false;   // headers

    bool operator==(const DivedSidebarRow&) const = default;
};

// The rules of the conversation sections and thread rows, without widgets.
namespace DivedSidebarRules {

inline constexpr int defaultVisibleThreads = 5;
inline constexpr int moreRowStep = 5;
// windowRowIconSize + runningIndicatorTitleGap
inline constexpr double memberIndent = 24;

ConversationPreviewKind conversationKind(const QString& projectID);
QString bundleIdentifier(ConversationPreviewKind kind);
// WorkBuddy lists put pinned, then project-less, then folder projects first; others keep order.
QList<DivedSidebarProjectInfo> displayOrder(const QList<DivedSidebarProjectInfo>& projects);
int visibleLimit(const DivedSidebarProjectInfo& project, const QHash<QString, int>& counts);
QList<DivedSidebarThreadInfo> visibleThreads(const DivedSidebarProjectInfo& project, const QHash<QString, int>& counts);
bool showsMoreRow(const DivedSidebarProjectInfo& project, const QHash<QString, int>& counts);
bool hasNewThreadButton(const DivedSidebarProjectInfo& project);
// The counts after one click on the project's more row.
void showMore(const DivedSidebarProjectInfo& project, QHash<QString, int>& counts);

// The rows of an application's project list, in order.
QList<DivedSidebarRow> rows(const QList<DivedSidebarProjectInfo>& projects, const DivedSidebarExpansion& expansion,
                            const QHash<QString, int>& counts);

QString relativeTimeText(const QDateTime& date, const QDateTime& now);

// What stands at a thread row's trailing edge.
enum class TrailingMark { removeSpace, unreadDot, running, time, none };
TrailingMark trailingMark(const DivedSidebarThreadInfo& thread, bool showsRemove, bool hasTimeline, bool showsTime);

bool isCurrentConversation(const DivedSidebarThreadInfo& thread, ConversationPreviewKind kind,
                           const std::optional<QString>& selectedThreadID,
                           const std::optional<quint32>& activeWindowID, const QList<RunningAppInfo>& runningApps);

// The card of a thread: the name of the first folder project listing it and the application's
// icon, from the running application or else `installedIcon` (by bundle identifier).
ConversationPreview conversationPreview(const DivedSidebarThreadInfo& thread, ConversationPreviewKind kind,
                                        const QList<DivedSidebarProjectInfo>& kindProjects,
                                        const QList<RunningAppInfo>& runningApps,
                                        const std::function<std::optional<QIcon>(const QString&)>& installedIcon);

} // namespace DivedSidebarRules

} // namespace quaymark
