#include "Services/Shortcuts/ShortcutLauncher.hpp"

#include "Platform/Workspace/Workspace.hpp"
#include "Shortcuts/ShortcutKind.hpp"

#include <QDir>

#include <qcoro/qcorotask.h>

namespace quaymark::ShortcutLauncher {

namespace {

// The outermost ".app" bundle the path lies in, or none.
std::optional<QString> containingBundle(const QString& path)
{
    const QStringList components = QDir::cleanPath(path).split(QLatin1Char('/'));
    QStringList prefix;
    for (const QString& component : components) {
        prefix.append(component);
        if (component.endsWith(QStringLiteral(".app"), Qt::CaseInsensitive) && component.size() > 4)
            return prefix.join(QLatin1Char('/'));
    }
    return std::nullopt;
}

std::optional<QUrl> fileURL(const QString& value)
{
    if (value.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(QDir::cleanPath(value));
    const QUrl url(value);
    if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty())
        return url;
    return std::nullopt;
}

QCoro::Task<void> openApplication(std::shared_ptr<platform::Workspace> workspace, QString path)
{
    platform::OpenConfiguration configuration;
    configuration.activates = true;
    (void)co_await workspace->openApplication(std::move(path), std::move(configuration));
}

QCoro::Task<void> openURL(std::shared_ptr<platform::Workspace> workspace, QUrl url)
{
    (void)co_await workspace->openUrl(std::move(url));
}

} // namespace

std::optional<Target> target(const ShortcutItem& shortcut)
{
    const QString value = shortcut.value.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    if (shortcut.kind == ShortcutKind::app) {
        if (const auto bundle = containingBundle(value))
            return Target{Target::Kind::application, *bundle, {}};
        if (const auto file = fileURL(value))
            return Target{Target::Kind::url, {}, *file};
        return std::nullopt;
    }
    if (const auto file = fileURL(value))
        return Target{Target::Kind::url, {}, *file};
    if (const auto web = ShortcutKinds::webURL(value))
        return Target{Target::Kind::url, {}, *web};
    const QUrl url(value, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty())
        return Target{Target::Kind::url, {}, url};
    return std::nullopt;
}

void launch(const ShortcutItem& shortcut, const std::shared_ptr<platform::Workspace>& workspace)
{
    const auto found = target(shortcut);
    if (!found || !workspace)
        return;
    if (found->kind == Target::Kind::application)
        openApplication(workspace, found->applicationPath);
    else
        openURL(workspace, found->url);
}

} // namespace quaymark::ShortcutLauncher
