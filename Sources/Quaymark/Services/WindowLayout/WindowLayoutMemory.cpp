#include "Services/WindowLayout/WindowLayoutMemory.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Workspace/DisplayUUID.hpp"
#include "Platform/Workspace/Displays.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Apps/WindowFrameEngine.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

#include <utility>

namespace quaymark {

WindowLayoutMemory::WindowLayoutMemory(QString filePath, Environment environment, QObject* parent)
    : QObject(parent),
      m_filePath(std::move(filePath)),
      m_env(std::move(environment)),
      m_writer(std::make_unique<SerialQueue>(QStringLiteral("Quaymark.WindowLayoutMemory")))
{
}

WindowLayoutMemory::~WindowLayoutMemory()
{
    for (const auto& observer : std::as_const(m_observers))
        disconnect(observer);
    m_writer.reset(); // runs the writes already queued
}

QString WindowLayoutMemory::defaultPath()
{
    return QFileInfo(QuaymarkConfigurationStore::defaultPath()).dir().filePath(fileName);
}

const WindowLayoutMemoryBook& WindowLayoutMemory::book()
{
    if (!m_book) {
        QFile file(m_filePath);
        if (!m_filePath.isEmpty() && file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.read(WindowLayoutMemoryBook::kMaximumFileBytes + 1);
            auto decoded = WindowLayoutMemoryBook::decode(text);
            m_book = std::move(decoded.book);
            m_keepAside = !decoded.lossless;
        } else {
            m_book = WindowLayoutMemoryBook{};
        }
    }
    return *m_book;
}

std::optional<QString> WindowLayoutMemory::uuid(const platform::Display& display) const
{
    if (m_env.displayUUID)
        return m_env.displayUUID(display);
    if (display.name.isEmpty())
        return std::nullopt;
    return platform::DisplayUUID::nameBased(display.name.toUtf8());
}

WindowLayoutMemory::CurrentScreens WindowLayoutMemory::currentScreens() const
{
    CurrentScreens screens;
    if (!m_env.displays)
        return screens;
    for (const platform::Display& display : m_env.displays->displays())
        if (const auto text = uuid(display); text && !text->isEmpty())
            screens.screensByUUID.insert(*text, display);
    screens.signature = WindowLayoutMemoryBook::signature(screens.screensByUUID.keys());
    return screens;
}

void WindowLayoutMemory::setEnabled(bool enabled)
{
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    if (!enabled) {
        for (const auto& observer : std::as_const(m_observers))
            disconnect(observer);
        m_observers.clear();
        m_restoreTask.cancel();
        return;
    }
    m_lastSignature = currentScreens().signature;
    if (m_env.displays)
        m_observers.append(connect(m_env.displays.get(), &platform::Displays::screenParametersChanged, this,
                                   &WindowLayoutMemory::screensChanged));
    if (m_env.workspace)
        m_observers.append(connect(m_env.workspace.get(), &platform::Workspace::applicationLaunched, this,
                                   [this](const platform::RunningApplication& application) {
                                       if (m_isEnabled)
                                           restore(application, currentScreens(), true);
                                   }));
}

void WindowLayoutMemory::record(const platform::RunningApplication& application, quint32 displayID, WindowLayout layout)
{
    if (!m_isEnabled || application.bundleIdentifier.isEmpty() || !m_env.displays)
        return;
    std::optional<QString> displayUUID;
    for (const platform::Display& display : m_env.displays->displays())
        if (display.id == displayID)
            displayUUID = uuid(display);
    if (!displayUUID || displayUUID->isEmpty())
        return;
    const CurrentScreens screens = currentScreens();
    (void)book();
    if (m_book->record({*displayUUID, layout}, application.bundleIdentifier, screens.signature))
        save();
}

void WindowLayoutMemory::save()
{
    if (m_filePath.isEmpty())
        return;
    const QByteArray data = m_book->encode();
    const bool keepAside = std::exchange(m_keepAside, false);
    m_writer->async([path = m_filePath, data, keepAside] {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (keepAside && QFile::exists(path)) {
            const QString aside = path + keptAsideSuffix;
            QFile::remove(aside);
            (void)QFile::rename(path, aside);
        }
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(data);
        (void)file.commit();
    });
}

void WindowLayoutMemory::waitForWrites()
{
    m_writer->waitUntilIdle();
}

void WindowLayoutMemory::screensChanged()
{
    if (!m_env.scheduler)
        return;
    m_restoreTask = ScheduledTask(m_env.scheduler,
                                  m_env.scheduler->after(kScreenChangeDelay, this, [this] { restoreAfterScreenChange(); }));
}

void WindowLayoutMemory::restoreAfterScreenChange()
{
    if (!m_isEnabled)
        return;
    const CurrentScreens screens = currentScreens();
    if (m_lastSignature && *m_lastSignature == screens.signature)
        return;
    m_lastSignature = screens.signature;
    if (!m_env.workspace || !m_env.accessibility || !m_env.accessibility->isProcessTrusted())
        return;
    for (const platform::RunningApplication& application : m_env.workspace->runningApplications())
        if (application.activationPolicy == platform::ActivationPolicy::Regular)
            restore(application, screens, false);
}

void WindowLayoutMemory::restore(const platform::RunningApplication& application, const CurrentScreens& screens,
                                 bool waitForWindow)
{
    if (!m_env.accessibility || !m_env.accessibility->isProcessTrusted() || application.bundleIdentifier.isEmpty()
        || !m_env.scheduler || !m_env.displays)
        return;
    const auto entry = book().entry(application.bundleIdentifier, screens.signature);
    if (!entry)
        return;
    const auto screen = screens.screensByUUID.constFind(entry->displayUUID);
    const auto primary = m_env.displays->primaryDisplay();
    if (screen == screens.screensByUUID.constEnd() || !primary)
        return;
    const QRectF primaryFrame = primary->frame;
    const QRectF visible = screen->visibleFrame;
    const QRectF frame = windowlayout::frame(entry->layout, visible);
    const WindowFrameEngine engine(m_env.accessibility, m_env.windowServer);
    QPointer<WindowLayoutMemory> self(this);
    engine.whenWindowAppears(application.pid, waitForWindow ? kLaunchAttempts : 0, *m_env.scheduler, this,
                             [engine, frame, primaryFrame, visible, self](const WindowFrameEngine::Target& target) {
                                 const WindowFrameEngine::Placement placement =
                                     engine.move(target, frame, primaryFrame, true, visible);
                                 if (!placement.placed || !target.frame || !target.windowID)
                                     return;
                                 const QSizeF before = target.frame->size();
                                 const quint32 windowID = *target.windowID;
                                 QMetaObject::invokeMethod(
                                     QCoreApplication::instance(),
                                     [self, windowID, before, applied = placement.takenSize.value_or(frame.size())] {
                                         if (self && self->onRestored)
                                             self->onRestored(windowID, before, applied);
                                     },
                                     Qt::QueuedConnection);
                             });
}

} // namespace quaymark
