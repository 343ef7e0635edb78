#pragma once

#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Panel/TrackpadLaunchpadGestureService.hpp"
#include "Simulated/SimulatedMultitouch.hpp"
#include "Simulated/Workspace/SimulatedShowDesktop.hpp"
#include "Support/LogSince.hpp"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace quaymark::trackpad_test {

using platform::MultitouchContact;
using platform::MultitouchFrame;

inline constexpr qint32 kTouching = 4;
inline constexpr qint32 kEnding = 3;

// Four (or more) contacts spread evenly on a circle of the given radius around the surface's
// centre, the first at 45 degrees: their average radius is that radius.
inline MultitouchFrame ring(double radius, int fingers = 4)
{
    MultitouchFrame frame;
    frame.fingerCount = fingers;
    QList<MultitouchContact> contacts;
    for (int i = 0; i < fingers; ++i) {
        const double angle = M_PI / 4 + 2 * M_PI * i / fingers;
        contacts << MultitouchContact{i + 1, kTouching, float(0.5 + radius * std::cos(angle)),
                                      float(0.5 + radius * std::sin(angle)), 0.2f};
    }
    frame.touches = contacts;
    return frame;
}

inline MultitouchFrame oneFinger(qint32 id, double x, double y, qint32 state = kTouching)
{
    return MultitouchFrame{1, QList<MultitouchContact>{{id, state, float(x), float(y), 0.1f}}};
}

inline MultitouchFrame lifted()
{
    return MultitouchFrame{0, QList<MultitouchContact>{}};
}

// The service over a simulated trackpad and desktop, with the options it reads in a store of its
// own; the panel effects are counted.
class TrackpadGestureFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        log.mark();
        QuaymarkConfigurationStore::Options slowWriter;
        slowWriter.coalesceDelay = std::chrono::hours(1);
        configuration = std::make_unique<QuaymarkConfigurationStore>(dir.filePath("configuration.json"), slowWriter);
        TrackpadLaunchpadGestureService::Environment environment;
        environment.multitouch = multitouch.get();
        environment.showDesktop = &desktop;
        environment.scheduler = &scheduler;
        environment.configuration = configuration.get();
        service = std::make_unique<TrackpadLaunchpadGestureService>(environment);
        TrackpadGestureActions actions;
        actions.toggleMainPanel = [this] { ++toggles; };
        actions.showApplicationDrawer = [this] { ++drawerOpens; };
        actions.closeGestureApplicationDrawer = [this] { ++drawerCloses; };
        service->setActions(std::move(actions));
    }
    void TearDown() override
    {
        service.reset();
    }

    void setOptions(bool opensDrawer, bool topCenter)
    {
        configuration->updateConfiguration([&](QuaymarkConfiguration& c) {
            c.launchpadGestureOpensApplicationDrawer = opensDrawer;
            c.trackpadTopCenterOpensMainPanel = topCenter;
        });
    }
    void listen(bool opensDrawer, bool topCenter)
    {
        setOptions(opensDrawer, topCenter);
        service->applyGestureSettings();
        ASSERT_TRUE(service->isListening());
    }
    // Feeds a frame and lets the panel effects it asked for run on the main loop.
    void feed(const MultitouchFrame& frame)
    {
        multitouch->feed(frame);
        QCoreApplication::processEvents();
    }
    void advance(double s)
    {
        scheduler.advance(seconds(s));
        QCoreApplication::processEvents();
    }
    int logged(const QString& text)
    {
        const DiagnosticLogSnapshot snapshot = log.snapshot();
        int count = 0;
        for (const QStringList* lines : {&snapshot.persistentEntries, &snapshot.ephemeralEntries})
            for (const QString& line : *lines)
                count += line.contains(text) ? 1 : 0;
        return count;
    }

    QTemporaryDir dir;
    quaymark::testing::LogSince log;
    ManualScheduler scheduler;
    std::shared_ptr<platform::SimulatedMultitouch> multitouch = std::make_shared<platform::SimulatedMultitouch>();
    platform::SimulatedShowDesktop desktop;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::unique_ptr<TrackpadLaunchpadGestureService> service;
    int toggles = 0;
    int drawerOpens = 0;
    int drawerCloses = 0;
};

} // namespace quaymark::trackpad_test
