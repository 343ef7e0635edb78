#include "Models/Conversations/DivedSidebarProjectInfo.hpp"

#include "Hashing/HashBuilder.hpp"
#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

DivedSidebarProjectInfo DivedSidebarProjectInfo::pinnedThreads(const QString& id, QList<DivedSidebarThreadInfo> threads)
{
    return {id,
            QuaymarkL10n::string(QStringLiteral("dived.section.pinned"), QStringLiteral("Pinned")),
            std::nullopt,
            false,
            false,
            std::move(threads),
            true,
            false,
            std::nullopt,
            {}};
}

size_t qHash(const DivedSidebarProjectInfo& project, size_t seed)
{
    return HashBuilder(seed)
        .add(project.id)
        .add(project.name)
        .add(project.path)
        .add(project.isCollapsedByDefault)
        .add(project.showsEmptyState)
        .addRange(project.threads)
        .add(project.isPinnedThreads)
        .add(project.isCustomSection)
        .add(project.sectionID)
        .addRange(project.sectionItemOrder)
        .value();
}

} // namespace quaymark
