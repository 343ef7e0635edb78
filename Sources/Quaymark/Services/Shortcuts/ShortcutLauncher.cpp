#include "Services/Shortcuts/ShortcutLauncher.hpp"

#include "Platform/Accessibility/AppBindings.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerOwnerAppPolicy.hpp"
#include "Shortcuts/ShortcutKind.hpp"

#include <QDir>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

namespace quaymark::ShortcutLauncher {

namespace {

QString expandedTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// A path or "file://" URL as a local file URL.
std::optional<QUrl> fileURL(const QString& value)
{
    if (value.startsWith(QLatin1String("file://"))) {
        const QUrl url(value, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty())
            return url;
        return std::nullopt;
    }
    const QString expanded = expandedTilde(value);
    if (expanded.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(QDir::cleanPath(expanded));
    return std::nullopt;
}

QCoro::Task<void> openApplication(std::shared_ptr<platform::Workspace> workspace, QString path)
{
    platform::OpenConfiguration configuration;
    configuration.activates = true;
    (void)co_await workspace->openApplication(std::move(path), std::move(configuration));
}

QCoro::Task<void> openURL(Environment environment, QUrl url, std::optional<QString> handler, bool noApplication,
                          std::function<void(bool)> done)
{
    bool opened = false;
    if (handler && !handler->isEmpty())
        opened = (co_await environment.workspace->openUrl(url, *handler)).has_value();
    // A file whose type no application opens is not handed to the desktop's opener, which gives it
    // to whatever takes any file (a web browser): the caller says that nothing opens it.
    if (noApplication) {
        if (done)
            done(false);
        co_return;
    }
    if (!opened) {
        if (environment.openWithDesktop)
            opened = environment.openWithDesktop(url);
        else
            opened = (co_await environment.workspace->openUrl(url)).has_value();
    }
    if (done)
        done(opened);
}

} // namespace

std::optional<Target> target(const ShortcutItem& shortcut)
{
    const QString value = shortcut.value.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    if (shortcut.kind == ShortcutKind::app) {
        const std::optional<QUrl> file = fileURL(value);
        if (!file)
            return std::nullopt;
        const QUrl chosen = ApplicationDrawerOwnerAppPolicy::containingApplicationURL(*file).value_or(*file);
        const QString path = QDir::cleanPath(chosen.toLocalFile());
        if (ApplicationDrawerOwnerAppPolicy::isApplicationBundlePath(path))
            return Target{Target::Kind::application, path, {}};
        return Target{Target::Kind::url, {}, QUrl::fromLocalFile(path)};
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

Route route(const QUrl& url, const platform::AppBindings* bindings)
{
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        if (!info.exists())
            return {};
        if (!bindings)
            return {true, std::nullopt};
        Route found;
        found.opens = true;
        found.handler = bindings->defaultApplicationForFile(path);
        found.noApplication = !found.handler && !info.isDir();
        return found;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty() || !bindings)
        return {true, std::nullopt};
    return {true, bindings->defaultApplicationForContentType(QStringLiteral("x-scheme-handler/") + scheme)};
}

void launch(const ShortcutItem& shortcut, const Environment& environment)
{
    const auto found = target(shortcut);
    if (!found || !environment.workspace)
        return;
    if (found->kind == Target::Kind::application) {
        openApplication(environment.workspace, found->applicationPath);
        return;
    }
    open(found->url, environment);
}

void open(const QUrl& url, const Environment& environment, std::function<void(bool opened)> done)
{
    if (!environment.workspace) {
        if (done)
            done(false);
        return;
    }
    PoolResult::post<Route>(
        environment.workspace.get(), environment.runner,
        [url, bindings = environment.bindings] { return route(url, bindings.get()); },
        [environment, url, done = std::move(done)](Route routed) {
            if (routed.opens)
                openURL(environment, url, std::move(routed.handler), routed.noApplication, done);
            else if (done)
                done(false);
        });
}

} // namespace quaymark::ShortcutLauncher
