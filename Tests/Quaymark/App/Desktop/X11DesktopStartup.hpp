#pragma once

// The program started on a real X11 desktop (Xvfb and openbox) with two client windows, whose
// desktop entries lie in the desktop's data folders.
#include "Quaymark/App/Desktop/ProgramDesktop.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <optional>

namespace quaymark {

inline const QString x11DemoDesktopFile = QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json");

class X11DesktopStartup : public DemoDesktopStartup {
protected:
    // On that desktop where one is given (the run's own, where the program's windows show), else
    // on a desktop of the case's own.
    explicit X11DesktopStartup(quaymark::testing::PrivateX11Desktop* shared = nullptr)
        : x11(shared ? *shared : ownX11.emplace())
    {
    }
    void SetUp() override
    {
        if (x11.display().isEmpty())
            GTEST_SKIP() << x11.skipReason().toStdString();
        // The clients' desktop entries, where the desktop's data folders are read.
        const QDir applications(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications"));
        ASSERT_TRUE(QDir().mkpath(applications.path()));
        writeEntry(applications.filePath("org.example.Notes.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Example Notes\nExec=notes %U\n");
        writeEntry(applications.filePath("painter.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Painter Pro\nExec=painter\nStartupWMClass=PaintMain\n");
        ASSERT_NO_FATAL_FAILURE(beforeStart(applications));
        notes = x11.startClient({"--class", "Notes", "--instance", "notes", "--hint", "org.example.Notes", "--title", "Notes"});
        painter = x11.startClient({"--class", "PaintMain", "--instance", "paint", "--title", "Canvas", "--geometry", "300x200+300+200"});
        ASSERT_NE(notes.window, 0u);
        ASSERT_NE(painter.window, 0u);

        log.mark();
        DesktopRequest request;
        request.windowSystem = QStringLiteral("xcb"); // QUAYMARK_DESKTOP unset
        request.displayName = x11.display();
        request.demoPath = x11DemoDesktopFile;
        ASSERT_NO_FATAL_FAILURE(adjustRequest(request));
        auto loaded = quaymark::testing::loadProgramDesktop(request);
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error());
        ASSERT_EQ(loaded->choice.kind, DesktopChoice::Kind::X11) << qPrintable(loaded->choice.note);
        platform = loaded->platform;
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        ASSERT_NO_FATAL_FAILURE(beforeDelegate());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        // A desktop the next case uses too keeps none of this case's clients.
        if (!ownX11)
            for (const auto* client : {&notes, &painter})
                if (client->process && client->process->state() != QProcess::NotRunning) {
                    client->process->kill();
                    client->process->waitForFinished(10000);
                }
    }

    // What a test puts in place before the program starts (entries in the applications folder).
    virtual void beforeStart(const QDir&) {}
    // What a test changes in the desktop's request (a session bus of its own).
    virtual void adjustRequest(DesktopRequest&) {}
    // What the program's main adds to the loaded desktop's platform before the delegate starts.
    virtual void beforeDelegate() {}

    void writeEntry(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Runs the program's loop (its clock too) until the condition holds; generous on a busy machine.
    bool runUntil(const std::function<bool()>& condition)
    {
        return quaymark::testing::processEventsUntil([&] {
            scheduler.advance(std::chrono::milliseconds(50));
            return condition();
        }, 60000);
    }

    // Runs the program's loop over this much of its clock, in 50 ms steps, then lets the pool's
    // work end.
    void runFor(std::chrono::milliseconds span)
    {
        for (auto left = span; left > std::chrono::milliseconds(0); left -= std::chrono::milliseconds(50)) {
            scheduler.advance(std::chrono::milliseconds(50));
            QCoreApplication::processEvents();
        }
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }

    std::optional<RunningAppInfo> app(qint32 pid) const
    {
        for (const RunningAppInfo& candidate : state->runningApps())
            if (candidate.pid == pid)
                return candidate;
        return std::nullopt;
    }

    QString listed() const
    {
        QStringList names;
        for (const RunningAppInfo& candidate : state->runningApps())
            names << QStringLiteral("%1 (%2)").arg(candidate.name).arg(candidate.pid);
        QStringList platformNames;
        for (const auto& running : platform.workspace->runningApplications())
            platformNames << QStringLiteral("%1 (%2)").arg(running.name).arg(running.pid);
        QStringList windows;
        for (const auto& window : platform.windowServer->windowList({}).value_or(QList<platform::WindowServerWindow>{}))
            windows << QStringLiteral("%1 %2 (%3)").arg(window.number).arg(window.title.value_or(QString())).arg(window.ownerPid);
        return names.join(u',') + QStringLiteral("; the workspace: ") + platformNames.join(u',') + QStringLiteral("; windows: ")
               + windows.join(u',') + QStringLiteral("; clients %1/%2 %3/%4").arg(notes.window).arg(notes.pid()).arg(painter.window).arg(painter.pid());
    }

    HorizontalTileStrip* showStrip()
    {
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        runUntil([&] { return panel.isShown(); });
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        auto* view = dock ? dock->findChild<PanelView*>() : nullptr;
        return view && view->tilesView() ? view->tilesView()->tileStrip() : nullptr;
    }

    std::optional<quaymark::testing::PrivateX11Desktop> ownX11;
    quaymark::testing::PrivateX11Desktop& x11;
    quaymark::testing::PrivateX11Desktop::Client notes;
    quaymark::testing::PrivateX11Desktop::Client painter;
    AppState* state = nullptr;
};


} // namespace quaymark
