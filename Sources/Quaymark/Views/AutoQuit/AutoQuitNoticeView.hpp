#pragma once

#include "Models/AutoQuit/AutoQuitHistoryEntry.hpp"
#include "Persistence/QuaymarkSetting.hpp"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace quaymark {

class RunningAppsState;

// The panel's notice of the applications auto-quit has quit: a card with a header, a dismiss
// button and one row per application, newest first. Clicking a row opens the application again;
// the entries come from the state and the card redraws when they change.
class AutoQuitNoticeView : public QWidget {
    Q_OBJECT
public:
    explicit AutoQuitNoticeView(RunningAppsState* state, QWidget* parent = nullptr);

    const QList<AutoQuitHistoryEntry>& entries() const { return m_entries; }
    // Where the dismiss button and each entry's row sit, in the view's coordinates.
    QRectF dismissButtonFrame() const;
    QRectF rowFrame(int index) const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The row's second line: the idle time of the rule that applied and the clock time of the quit.
    static QString detailText(const AutoQuitHistoryEntry& entry);

Q_SIGNALS:
    // The entries changed (the panel hides the notice once there are none).
    void entriesChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void reload();
    double fontSize() const;
    double headerHeight() const;
    double rowHeight() const;
    QImage iconFor(const AutoQuitHistoryEntry& entry);

    QPointer<RunningAppsState> m_state;
    QList<AutoQuitHistoryEntry> m_entries;
    QHash<QString, QImage> m_icons;
    QuaymarkSetting<double> m_panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14};
    int m_hoveredRow = -1;
    bool m_hoversDismiss = false;
    std::optional<int> m_pressedRow; // -1: the dismiss button
};

} // namespace quaymark
