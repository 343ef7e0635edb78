#pragma once

#include "Quaymark/Services/FakeAppBindings.hpp"
#include "Services/Browsers/BrowserDefaultAppService.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppEditorState.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace quaymark {

// Runs the event loop until the condition holds; false when it still does not after a generous while.
inline bool waitForEditor(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(30000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The desktop's URL handlers in memory; each set may be scripted to fail (not applied, reported).
class EditorBrowserSystem final : public BrowserDefaultAppSystem {
public:
    QHash<QString, QString> handlers;
    QHash<QString, std::deque<bool>> applies; // by scheme; empty: applies
    QStringList sets;

    QCoro::Task<std::optional<QString>> defaultHandler(QString scheme) override
    {
        co_return handlers.contains(scheme) ? std::optional(handlers.value(scheme)) : std::nullopt;
    }
    QCoro::Task<bool> setDefaultApplication(BrowserDefaultApplication app, QString scheme) override
    {
        sets.append(scheme);
        bool apply = true;
        if (auto& queue = applies[scheme]; !queue.empty()) {
            apply = queue.front();
            queue.pop_front();
        }
        if (apply)
            handlers.insert(scheme, app.bundleIdentifier);
        co_return apply;
    }
};

// A temporary desktop: application entry files known to the fake associations, and browsers.
class EditorDesktop {
public:
    EditorDesktop()
    {
        EXPECT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("apps"));
        QDir(root.path()).mkpath(QStringLiteral("browsers"));
        QDir(root.path()).mkpath(QStringLiteral("tmp"));
    }
    QString application(const QString& file, const QString& identifier, const QString& name)
    {
        const QString path = QDir(root.path()).filePath(QStringLiteral("apps/") + file);
        write(path, "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\n");
        const QString canonical = QFileInfo(path).canonicalFilePath();
        bindings->addApplication(canonical, identifier, name);
        return canonical;
    }
    QString browser(const QString& file, const QString& name)
    {
        const QString path = QDir(root.path()).filePath(QStringLiteral("browsers/") + file);
        write(path, "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() +
                        "\nExec=browser %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
        return path;
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    FinderDrawerDefaultAppEditorState::Dependencies dependencies()
    {
        FinderDrawerDefaultAppEditorState::Dependencies d;
        d.bindings = bindings;
        d.browsers = std::make_shared<BrowserDefaultAppService>(browserSystem, QStringList{QDir(root.path()).filePath(QStringLiteral("browsers"))});
        d.fileRetryPrompt = [this](const FinderDrawerDefaultAppFailurePrompt& prompt) {
            filePrompts.append(prompt);
            return fileChoices.empty() ? FinderDrawerDefaultAppFailureChoice::skip : takeFront(fileChoices);
        };
        d.browserRetryPrompt = [this](const BrowserDefaultAppFailurePrompt& prompt) {
            browserPrompts.append(prompt);
            return browserChoices.empty() ? BrowserDefaultAppFailureChoice::skip : takeFront(browserChoices);
        };
        d.temporaryRoot = QDir(root.path()).filePath(QStringLiteral("tmp"));
        return d;
    }
    template <typename T>
    static T takeFront(std::deque<T>& queue)
    {
        T value = queue.front();
        queue.pop_front();
        return value;
    }

    QTemporaryDir root;
    std::shared_ptr<FakeAppBindings> bindings = std::make_shared<FakeAppBindings>();
    std::shared_ptr<EditorBrowserSystem> browserSystem = std::make_shared<EditorBrowserSystem>();
    QList<FinderDrawerDefaultAppFailurePrompt> filePrompts;
    std::deque<FinderDrawerDefaultAppFailureChoice> fileChoices;
    QList<BrowserDefaultAppFailurePrompt> browserPrompts;
    std::deque<BrowserDefaultAppFailureChoice> browserChoices;
};

} // namespace quaymark
