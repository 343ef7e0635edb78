#include "Views/Conversations/DivedSidebarRowsModel.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <algorithm>

namespace quaymark {

namespace {

constexpr QChar lineFeed = QChar(u'\n');

void toggleMember(QSet<QString>& set, const QString& member)
{
    if (!set.remove(member))
        set.insert(member);
}

} // namespace

// --- Expansion -----------------------------------------------------------------------------------

DivedSidebarExpansion::DivedSidebarExpansion(QuaymarkConfigurationStore* store, const QObject* owner)
    : m_collapsedSections(collapsedSectionIDsKey, QString(), store)
    , m_collapsedProjects(collapsedProjectIDsKey, QString(), store)
    , m_expandedProjects(expandedProjectIDsKey, QString(), store)
{
    m_collapsedSections.setOwner(owner);
    m_collapsedProjects.setOwner(owner);
    m_expandedProjects.setOwner(owner);
}

QSet<QString> DivedSidebarExpansion::readSet(const QString& text)
{
    QSet<QString> set;
    for (const QString& piece : text.split(lineFeed, Qt::SkipEmptyParts))
        set.insert(piece);
    return set;
}

QString DivedSidebarExpansion::writeSet(const QSet<QString>& set)
{
    QStringList members(set.begin(), set.end());
    members.removeAll(QString());
    std::sort(members.begin(), members.end());
    return members.join(lineFeed);
}

QString DivedSidebarExpansion::customSectionKey(const DivedSidebarProjectInfo& section)
{
    return QStringLiteral("custom:") + section.id;
}

QString DivedSidebarExpansion::projectlessKey(const DivedSidebarProjectInfo& project)
{
    return QStringLiteral("projectless:") + project.id;
}

bool DivedSidebarExpansion::isSectionCollapsed(const DivedSidebarProjectInfo& section) const
{
    return collapsedSectionIDs().contains(customSectionKey(section));
}

bool DivedSidebarExpansion::isGroupExpanded(const DivedSidebarProjectInfo& project) const
{
    if (project.path) {
        if (expandedProjectIDs().contains(project.id))
            return true;
        return !collapsedProjectIDs().contains(project.id);
    }
    return !collapsedSectionIDs().contains(projectlessKey(project));
}

void DivedSidebarExpansion::toggleSection(const DivedSidebarProjectInfo& section) const
{
    QSet<QString> collapsed = collapsedSectionIDs();
    toggleMember(collapsed, customSectionKey(section));
    setCollapsedSectionIDs(collapsed);
}

void DivedSidebarExpansion::toggleGroup(const DivedSidebarProjectInfo& project) const
{
    if (project.path) {
        toggleProject(project);
        return;
    }
    QSet<QString> collapsed = collapsedSectionIDs();
    toggleMember(collapsed, projectlessKey(project));
    setCollapsedSectionIDs(collapsed);
}

void DivedSidebarExpansion::toggleProject(const DivedSidebarProjectInfo& project) const
{
    QSet<QString> collapsed = collapsedProjectIDs();
    QSet<QString> expanded = expandedProjectIDs();
    const bool isExpanded = expanded.contains(project.id) || !collapsed.contains(project.id);
    if (isExpanded) {
        expanded.remove(project.id);
        collapsed.insert(project.id);
    } else {
        collapsed.remove(project.id);
        expanded.insert(project.id);
    }
    setCollapsedProjectIDs(collapsed);
    setExpandedProjectIDs(expanded);
}

QMetaObject::Connection DivedSidebarExpansion::observe(QObject* receiver, std::function<void()> changed) const
{
    return m_collapsedSections.observe(receiver, std::move(changed));
}

// --- Rules ---------------------------------------------------------------------------------------

namespace DivedSidebarRules {

ConversationPreviewKind conversationKind(const QString& projectID)
{
    if (projectID.startsWith(QLatin1String("workbuddy:")))
        return ConversationPreviewKind::workBuddy;
    if (projectID.startsWith(QLatin1String("claude:")))
        return ConversationPreviewKind::claude;
    if (projectID.startsWith(QLatin1String("dsh:")))
        return ConversationPreviewKind::dsh;
    return ConversationPreviewKind::dived;
}

QString bundleIdentifier(ConversationPreviewKind kind)
{
    switch (kind) {
    case ConversationPreviewKind::claude:
        return QStringLiteral("com.anthropic.claudefordesktop");
    case ConversationPreviewKind::workBuddy:
        return QStringLiteral("com.tencent.workbuddy.mac");
    case ConversationPreviewKind::dsh:
        return QStringLiteral("com.deepseek.dsh");
    case ConversationPreviewKind::dived:
        break;
    }
    return QStringLiteral("com.openai.dived");
}

QList<DivedSidebarProjectInfo> displayOrder(const QList<DivedSidebarProjectInfo>& projects)
{
    if (projects.isEmpty() || !projects.first().id.startsWith(QLatin1String("workbuddy:")))
        return projects;
    QList<DivedSidebarProjectInfo> ordered;
    ordered.reserve(projects.size());
    for (const auto& project : projects)
        if (project.isPinnedThreads)
            ordered.append(project);
    for (const auto& project : projects)
        if (!project.path && !project.isPinnedThreads)
            ordered.append(project);
    for (const auto& project : projects)
        if (project.path && !project.isPinnedThreads)
            ordered.append(project);
    return ordered;
}

int visibleLimit(const DivedSidebarProjectInfo& project, const QHash<QString, int>& counts)
{
    return counts.value(project.id, defaultVisibleThreads);
}

QList<DivedSidebarThreadInfo> visibleThreads(const DivedSidebarProjectInfo& project, const QHash<QString, int>& counts)
{
    const int limit = std::max(0, visibleLimit(project, counts));
    return project.threads.mid(0, std::min<qsizetype>(limit, project.threads.size()));
}

bool showsMoreRow(const DivedSidebarProjectInfo& project, const QHash<QString, int>& counts)
{
    return visibleLimit(project, counts) < project.threads.size();
}

bool hasNewThreadButton(const DivedSidebarProjectInfo& project)
{
    return !project.id.startsWith(QLatin1String("workbuddy:")) || project.id == QLatin1String("workbuddy:tasks");
}

void showMore(const DivedSidebarProjectInfo& project, QHash<QString, int>& counts)
{
    counts.insert(project.id, visibleLimit(project, counts) + moreRowStep);
}

namespace {

class RowBuilder {
public:
    RowBuilder(const DivedSidebarExpansion& expansion, const QHash<QString, int>& counts)
        : m_expansion(expansion)
        , m_counts(counts)
    {
    }

    void add(DivedSidebarRow row, const QString& id)
    {
        static const char* const tags[] = {"section", "project", "thread", "empty", "more"};
        row.key = QString::number(m_rows.size()) + u':' + QLatin1String(tags[int(row.kind)]) + u':' + id;
        m_rows.append(std::move(row));
    }

    void thread(const DivedSidebarProjectInfo& owner, const DivedSidebarThreadInfo& thread, bool pinned, double indent)
    {
        DivedSidebarRow row;
        row.kind = DivedSidebarRow::Kind::thread;
        row.project = owner;
        row.project.threads.clear(); // a thread row needs its group's identity only
        row.thread = thread;
        row.conversationKind = conversationKind(owner.id);
        row.isPinned = pinned;
        row.indent = indent;
        add(std::move(row), thread.id);
    }

    void simple(DivedSidebarRow::Kind kind, const DivedSidebarProjectInfo& owner, double indent)
    {
        DivedSidebarRow row;
        row.kind = kind;
        row.project = owner;
        row.project.threads.clear();
        row.conversationKind = conversationKind(owner.id);
        row.indent = indent;
        add(std::move(row), owner.id);
    }

    void projectSection(const DivedSidebarProjectInfo& project, double indent)
    {
        DivedSidebarRow header;
        header.kind = DivedSidebarRow::Kind::projectHeader;
        header.project = project;
        header.conversationKind = conversationKind(project.id);
        header.indent = indent;
        header.isExpanded = m_expansion.isGroupExpanded(project);
        header.hasNewThreadButton = hasNewThreadButton(project);
        add(header, project.id);
        if (!header.isExpanded)
            return;
        const auto visible = visibleThreads(project, m_counts);
        if (visible.isEmpty() && project.showsEmptyState)
            simple(DivedSidebarRow::Kind::empty, project, indent);
        else
            for (const auto& t : visible)
                thread(project, t, false, indent);
        if (showsMoreRow(project, m_counts))
            simple(DivedSidebarRow::Kind::more, project, indent);
    }

    void customSection(const DivedSidebarProjectInfo& section, const QList<DivedSidebarProjectInfo>& members)
    {
        DivedSidebarRow header;
        header.kind = DivedSidebarRow::Kind::sectionHeader;
        header.project = section;
        header.conversationKind = conversationKind(section.id);
        header.isExpanded = !m_expansion.isSectionCollapsed(section);
        header.hasNewThreadButton = true;
        add(header, section.id);
        if (!header.isExpanded)
            return;
        for (const QString& item : section.sectionItemOrder) {
            const auto member = std::find_if(members.begin(), members.end(),
                                             [&](const DivedSidebarProjectInfo& p) { return p.id == item; });
            if (member != members.end()) {
                projectSection(*member, memberIndent);
                continue;
            }
            const auto own = std::find_if(section.threads.begin(), section.threads.end(),
                                          [&](const DivedSidebarThreadInfo& t) { return t.id == item; });
            if (own != section.threads.end())
                thread(section, *own, false, 0);
        }
        if (members.isEmpty() && section.threads.isEmpty())
            simple(DivedSidebarRow::Kind::empty, section, 0);
    }

    QList<DivedSidebarRow> take() { return std::move(m_rows); }

private:
    const DivedSidebarExpansion& m_expansion;
    const QHash<QString, int>& m_counts;
    QList<DivedSidebarRow> m_rows;
};

} // namespace

QList<DivedSidebarRow> rows(const QList<DivedSidebarProjectInfo>& projects, const DivedSidebarExpansion& expansion,
                            const QHash<QString, int>& counts)
{
    RowBuilder builder(expansion, counts);
    for (const auto& project : displayOrder(projects)) {
        if (project.isPinnedThreads) {
            for (const auto& t : project.threads)
                builder.thread(project, t, true, 0);
        } else if (project.isCustomSection) {
            QList<DivedSidebarProjectInfo> members;
            for (const auto& candidate : projects)
                if (candidate.sectionID && *candidate.sectionID == project.id)
                    members.append(candidate);
            builder.customSection(project, members);
        } else if (!project.sectionID) {
            builder.projectSection(project, 0);
        }
    }
    return builder.take();
}

QString relativeTimeText(const QDateTime& date, const QDateTime& now)
{
    // Seconds, truncated towards zero; dates in the future count as now.
    const qint64 age = date.msecsTo(now) / 1000;
    if (age <= 59)
        return QuaymarkL10n::string(QStringLiteral("relativeTime.justNow"), QStringLiteral("Now"));
    if (age < 3600)
        return QuaymarkL10n::format(QStringLiteral("relativeTime.minutes"), QStringLiteral("%d min"), age / 60);
    if (age < 86400)
        return QuaymarkL10n::format(QStringLiteral("relativeTime.hours"), QStringLiteral("%d hr"), age / 3600);
    return QuaymarkL10n::format(QStringLiteral("relativeTime.days"), QStringLiteral("%d d"), age / 86400);
}

TrailingMark trailingMark(const DivedSidebarThreadInfo& thread, bool showsRemove, bool hasTimeline, bool showsTime)
{
    if (showsRemove)
        return TrailingMark::removeSpace;
    if (thread.isUnread)
        return TrailingMark::unreadDot;
    if (thread.isRunning)
        return TrailingMark::running;
    if (!hasTimeline || showsTime)
        return TrailingMark::time;
    return TrailingMark::none;
}

bool isCurrentConversation(const DivedSidebarThreadInfo& thread, ConversationPreviewKind kind,
                           const std::optional<QString>& selectedThreadID,
                           const std::optional<quint32>& activeWindowID, const QList<RunningAppInfo>& runningApps)
{
    if (!selectedThreadID || *selectedThreadID != thread.id)
        return false;
    if (!activeWindowID)
        return false;
    const QString bundle = bundleIdentifier(kind);
    for (const auto& app : runningApps) {
        if (app.bundleIdentifier != bundle)
            continue;
        for (const auto& window : app.windows)
            if (window.id == *activeWindowID)
                return true;
    }
    return false;
}

ConversationPreview conversationPreview(const DivedSidebarThreadInfo& thread, ConversationPreviewKind kind,
                                        const QList<DivedSidebarProjectInfo>& kindProjects,
                                        const QList<RunningAppInfo>& runningApps,
                                        const std::function<std::optional<QIcon>(const QString&)>& installedIcon)
{
    ConversationPreview preview{ConversationPreview::Thread{thread, kind}, std::nullopt, std::nullopt};
    for (const auto& project : kindProjects) {
        if (!project.path || project.isPinnedThreads)
            continue;
        const bool lists = std::any_of(project.threads.begin(), project.threads.end(),
                                       [&](const DivedSidebarThreadInfo& t) { return t.id == thread.id; });
        if (lists) {
            preview.projectName = project.name;
            break;
        }
    }
    const QString bundle = bundleIdentifier(kind);
    const auto app = std::find_if(runningApps.begin(), runningApps.end(),
                                  [&](const RunningAppInfo& a) { return a.bundleIdentifier == bundle; });
    if (app != runningApps.end() && app->icon && !app->icon->isNull())
        preview.icon = app->icon;
    else if (installedIcon)
        preview.icon = installedIcon(bundle);
    return preview;
}

} // namespace DivedSidebarRules

} // namespace quaymark
