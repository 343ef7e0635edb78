#pragma once

#include "Views/AppLibrary/ApplicationDrawerAppListDocumentView.hpp"

#include <QScrollArea>

namespace quaymark {

// The drawer's scroll view: no scrollers or background, one document for its life, throttled
// scroll side effects and the blank-area menu. Main thread only.
class ApplicationDrawerAppListView::DrawerScrollView final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr double kTooltipSuppressInterval = 0.08;
    static constexpr double kTooltipSuppressSeconds = 0.25;
    static constexpr double kPanelScrollNoteInterval = 0.25;

    explicit DrawerScrollView(ApplicationDrawerDocumentEnvironment environment = {}, QWidget* parent = nullptr);

    DocumentView& document() { return *m_document; }
    std::function<ActionMenu()> makeBlankMenu;
    int appliedScrollResetToken = 0;
    // Runs the scroll side effects, at most as often as their intervals allow.
    void noteScrolled();
    void scrollToTop();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const Clock& clock() const;

    ApplicationDrawerDocumentEnvironment m_environment;
    DocumentView* m_document = nullptr;
    std::optional<Duration> m_nextTooltipSuppressAt;
    std::optional<Duration> m_nextPanelScrollNoteAt;
};

} // namespace quaymark
