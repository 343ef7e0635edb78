#include "Stores/AppState/AppState.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Conversations/NoteAppURLs.hpp"

#include <QLoggingCategory>

#include <qcoro/qcorotask.h>

namespace quaymark {

namespace {

Q_LOGGING_CATEGORY(lcNoteCreation, "quaymark.notes")

QCoro::Task<void> noteCreationOpen(std::shared_ptr<platform::Workspace> workspace, QUrl url, QString applicationPath)
{
    const auto opened = co_await workspace->openUrl(url, applicationPath);
    if (!opened)
        qCWarning(lcNoteCreation) << "could not open" << url.scheme() << "in" << applicationPath << opened.error().message;
}

// Opens the address with the installed application of that bundle identifier; nothing when it
// is not installed or the address is not one of its own.
void noteCreationOpenInApplication(const std::shared_ptr<platform::Workspace>& workspace, const QUrl& url,
                                   const QString& bundleIdentifier, const QString& scheme)
{
    if (!workspace || !NoteAppURLs::isOpenable(url, scheme))
        return;
    const std::optional<QString> path = workspace->applicationPath(bundleIdentifier);
    if (!path || path->isEmpty())
        return;
    noteCreationOpen(workspace, url, *path);
}

} // namespace

void AppStateConversations::newNotionPage()
{
    appState().prepareForContentActivation();
    noteCreationOpenInApplication(m_env.workspace, NoteAppURLs::notionNewPage(), NoteAppURLs::notionBundleIdentifier,
                                  QStringLiteral("notion"));
}

void AppStateConversations::newObsidianNote()
{
    appState().prepareForContentActivation();
    const std::optional<QUrl> url =
        NoteAppURLs::obsidianNewNote(QuaymarkL10n::string(QStringLiteral("notion.untitled"), QStringLiteral("Untitled")));
    if (!url)
        return;
    noteCreationOpenInApplication(m_env.workspace, *url, NoteAppURLs::obsidianBundleIdentifier, QStringLiteral("obsidian"));
}

} // namespace quaymark
