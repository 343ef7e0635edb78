#pragma once

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Quaymark/Views/Apps/MenuBarFixture.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace settingspagetest {

using namespace quaymark;

// A settings view over the small menu-bar desktop's central state, made with the pages and
// helpers a test puts in `registry`. The view's stored settings live in the shared configuration,
// which is put back as it was after each test.
class SettingsPageTest : public ::testing::Test {
protected:
    SettingsPageTest() : saved(QuaymarkConfigurationStore::shared().configuration()) {}
    ~SettingsPageTest() override
    {
        view.reset();
        QuaymarkConfigurationStore::shared().updateConfiguration([this](QuaymarkConfiguration& c) { c = saved; });
    }

    SettingsView& makeView(SettingsCategory category)
    {
        navigation.setSelectedCategory(category);
        view = std::make_unique<SettingsView>(*h.state, navigation, registry);
        view->resize(880, 920);
        view->show();
        QCoreApplication::processEvents();
        return *view;
    }
    const SettingsViewSettings& settings() const { return view->settings(); }
    // Lets the cards a change replaced go.
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    void setPosition(PanelDisplayPosition position)
    {
        AppSettings copy = h.state->settings();
        copy.displayPosition = position;
        h.state->setSettings(copy);
        settle();
    }

    QuaymarkConfiguration saved;
    menubartest::MenuBarHarness h;
    SettingsNavigationState navigation;
    SettingsPageRegistry registry;
    std::unique_ptr<SettingsView> view;
};

} // namespace settingspagetest
