#include "Stores/AppState/AppState.hpp"

#include "Platform/Workspace/Workspace.hpp"

#include <QFileInfo>

namespace quaymark {

void AppStatePlayers::setRevealsBlockedPlayerSources(bool reveals)
{
    if (m_players.revealsBlockedPlayerSources == reveals)
        return;
    m_players.revealsBlockedPlayerSources = reveals;
    Q_EMIT revealsBlockedPlayerSourcesChanged();
}

QString AppStatePlayers::playerSourceDisplayName(const QString& sourceKey) const
{
    const QString name = sourceKey.mid(4);
    if (!sourceKey.startsWith(QStringLiteral("app:")) || !m_env.workspace || name.isEmpty())
        return name;
    const std::optional<QString> path = m_env.workspace->applicationPath(name);
    if (!path || path->isEmpty())
        return name;
    // The file name as the file manager shows it, every ".app" taken out.
    QString shown = QFileInfo(*path).fileName();
    shown.remove(QStringLiteral(".app"));
    return shown.isEmpty() ? name : shown;
}

} // namespace quaymark
