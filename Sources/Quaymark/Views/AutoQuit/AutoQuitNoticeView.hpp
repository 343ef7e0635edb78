#pragma once

#include "Models/AutoQuit/AutoQuitHistoryEntry.hpp"
#include "Persistence/QuaymarkSetting.hpp"

#include <QAbstractButton>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QMenu;

namespace quaymark {

class AutoQuitApplicationIcon;
class RunningAppsState;
enum class AutoQuitReopenOutcome;

// A round line-icon button of the notice: the symbol at 10 points in a 20-point circle that
// fills while hovered.
class AutoQuitNoticeIconButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 20;
    AutoQuitNoticeIconButton(QString systemName, const QString& help, QWidget* parent = nullptr);
    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_systemName;
    bool m_hovered = false;
};

// The panel's card after auto-quit has quit applications: up to three overlapping icons of the
// newest ones (fewer when the panel is narrow, the oldest given up first), the title, a "More
// Actions" button with Manage and Don't Remind Me, and a Close button. A click on an icon opens
// that application again; its entry leaves the card only once the open succeeded, and a failure
// is told in an alert. The entries come from the state; the card redraws when they change.
class AutoQuitNoticeView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kIconSide = 26;
    static constexpr double kIconOverlap = 10;
    static constexpr double kSpacing = 10;
    static constexpr double kLeadingPadding = 12;
    static constexpr double kTrailingPadding = 6;
    static constexpr double kVerticalPadding = 8;
    static constexpr int kMaximumIcons = 3;

    explicit AutoQuitNoticeView(RunningAppsState* state, QWidget* parent = nullptr);

    const QList<AutoQuitHistoryEntry>& entries() const { return m_entries; }
    // The icons shown now, newest first, and where each sits.
    int shownIconCount() const { return m_shownIcons; }
    AutoQuitApplicationIcon* iconView(int index) const;
    QRectF iconFrame(int index) const;
    QRectF titleFrame() const { return m_titleFrame; }
    QString titleText() const;
    double titleFontSize() const;
    AutoQuitNoticeIconButton* moreButton() const { return m_more; }
    AutoQuitNoticeIconButton* closeButton() const { return m_close; }
    QMessageBox* failureAlert() const;

    // The width a layout with `iconCount` icons asks for, and how many icons fit in `width`
    // (3, 2, 1, then 0: the first whose width fits, else none).
    static double idealWidth(int iconCount, double titleWidth);
    static int iconCountThatFits(double width, double titleWidth, int entryCount);

    // The "More Actions" menu (the caller owns it), and popping it up at the pointer.
    QMenu* makeMoreMenu();
    void showMoreMenu();
    // What a click on an icon does: nothing for an application nothing locates; else open it.
    void reopen(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The icon's description: the idle time of the rule that applied and the clock time of the quit.
    static QString detailText(const AutoQuitHistoryEntry& entry);

Q_SIGNALS:
    // The entries changed (the panel hides the notice once there are none).
    void entriesChanged();
    void reopenFinished(quaymark::AutoQuitReopenOutcome outcome);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload();
    void rebuildIcons();
    void relayout();
    double titleWidth() const;
    double contentHeight() const;
    void showFailure(const QString& message);

    QPointer<RunningAppsState> m_state;
    QList<AutoQuitHistoryEntry> m_entries;
    QList<AutoQuitApplicationIcon*> m_icons;
    AutoQuitNoticeIconButton* m_more = nullptr;
    AutoQuitNoticeIconButton* m_close = nullptr;
    QuaymarkSetting<double> m_panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14};
    int m_shownIcons = 0;
    QRectF m_titleFrame;
    QString m_shownTitle;
    std::optional<int> m_pressedIcon;
    QPointer<QMessageBox> m_alert;
};

} // namespace quaymark
