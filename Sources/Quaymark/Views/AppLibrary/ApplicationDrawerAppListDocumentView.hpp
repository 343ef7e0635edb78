#pragma once

#include "Views/AppLibrary/ApplicationDrawerDocumentModel.hpp"

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace quaymark {

// The drawer's document: section headers and hairlines, the empty pinned section's hint, the
// recent section's "All"/"Collapse" button, one grid per section, and the drawer's icon drop
// zone while it is shown. The rules live in ApplicationDrawerDocumentModel. Main thread only.
class ApplicationDrawerAppListView::DocumentView final : public QWidget, public ApplicationDrawerDocumentHost {
    Q_OBJECT
public:
    explicit DocumentView(ApplicationDrawerDocumentEnvironment environment, QWidget* parent = nullptr);
    ~DocumentView() override;

    void update(const ApplicationDrawerAppListView& value);
    ApplicationDrawerDocumentModel& model() { return m_model; }
    const ApplicationDrawerDocumentModel& model() const { return m_model; }
    QToolButton* recentExpansionButton() const { return m_recentButton; }
    void updateRecentExpansionHover();
    // Shows the blank-area menu at a point of the screen, as a top level of its own; `makeMenu`,
    // when given, replaces the document's own menu builder.
    void showBlankMenu(QPoint globalPosition, const std::function<ActionMenu()>& makeMenu = {});

    // ApplicationDrawerDocumentHost
    QWidget* gridParent() override { return this; }
    double proposedWidth() const override;
    double headerLineHeight(double headerFontSize) const override;
    void documentLaidOut(QSizeF size) override;
    void placeGrid(ApplicationDrawerSectionGrid& grid, const QRectF& frame) override;
    void needsDisplay() override;
    bool gridHasWindow(const ApplicationDrawerSectionGrid& grid) const override;
    QRectF gridToScreen(const ApplicationDrawerSectionGrid& grid, const QRectF& rect) const override;
    std::optional<QPointF> screenToDocument(QPointF point) const override;
    std::optional<QRectF> visibleFrameOnScreen() const override;
    QPointF pointerOnScreen() const override;
    void scrollGridRectToVisible(ApplicationDrawerSectionGrid& grid, const QRectF& rect) override;
    void hideAppNameTooltip() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeRecentButton();
    void toggleRecent();
    QRectF visibleDocumentRect() const;

    ApplicationDrawerDocumentEnvironment m_environment;
    ApplicationDrawerDocumentModel m_model;
    QToolButton* m_recentButton = nullptr;
};

} // namespace quaymark
