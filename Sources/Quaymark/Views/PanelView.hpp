#pragma once

#include "Settings/AppSettings.hpp"
#include "Stores/QuaymarkSetting.hpp"
#include "Views/RunningAppsListModel.hpp"
#include "Views/RunningAppsView.hpp"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace quaymark {

class RunningAppsState;

// The root view of the main panel: one column of the pinned section (running-application tiles),
// the list toolbar slot and the scrolling vertical list. It feeds the shared list model from the
// central state and the configuration, and rebuilds its sections when the settings change which
// of them exist.
class PanelView : public QWidget {
    Q_OBJECT
public:
    PanelView(RunningAppsState* state, bool usesNativeLiquidGlass, QWidget* parent = nullptr);

    RunningAppsListModel* listModel() const { return m_model; }

    bool showsPlayer() const;
    double playerBottomSpacing() const;
    bool hasPinnedContent() const;
    bool showsVerticalToolbar() const;

    // The sections as built now; null when a section is not shown.
    QWidget* pinnedSection() const { return m_pinned; }
    QWidget* toolbarSection() const { return m_toolbar; }
    QScrollArea* listSection() const { return m_scroll; }
    QWidget* listContent() const { return m_listContent; }
    RunningAppsView* tilesView() const { return m_tilesView; }
    RunningAppsView* verticalListView() const { return m_listView; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppSettings settings() const;
    void rebuildSections();
    void refreshModel();
    RunningAppsView* runningAppsView(RunningAppsContentScope scope, QWidget* parent);

    QPointer<RunningAppsState> m_state;
    bool m_usesNativeLiquidGlass = false;
    RunningAppsListModel* m_model = nullptr;
    QuaymarkSetting<bool> m_browserModuleEnabled{QStringLiteral("Quaymark.browserModuleEnabled"), true};
    QuaymarkSetting<bool> m_windowPreviewEnabled{QStringLiteral("Quaymark.windowPreviewEnabled"), true};
    QuaymarkSetting<bool> m_browserTabPreviewEnabled{QStringLiteral("Quaymark.browserTabPreviewEnabled"), true};

    QVBoxLayout* m_column = nullptr;
    QString m_sectionsKey;
    QWidget* m_pinned = nullptr;
    QWidget* m_toolbar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_listContent = nullptr;
    RunningAppsView* m_tilesView = nullptr;
    RunningAppsView* m_listView = nullptr;
};

} // namespace quaymark
