#pragma once

#include "Services/TabPreviews/BrowserTabPreviewDrawerModels.hpp"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <algorithm>
#include <functional>

class QLabel;

namespace quaymark {

// One round icon button of the tab-preview drawer's control bar: 22 x 22 points, its icon in the
// accent colour while the pointer is on it and in the secondary label colour otherwise, and a
// small green check at its bottom-trailing corner while asked to show one. Never takes focus.
class BrowserTabPreviewActionButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 22;
    static constexpr double iconSize = 16;
    static constexpr int badgeSide = 11;

    BrowserTabPreviewActionButton(BrowserTabPreviewDrawerAction action, QWidget* parent = nullptr);

    BrowserTabPreviewDrawerAction action() const { return m_action; }
    bool isPointerInside() const { return m_pointerInside; }
    QColor iconColor() const;
    // Half the smaller side of its current size: the round shape the button paints within.
    qreal cornerRadius() const { return std::min(width(), height()) / 2.0; }
    // The check, made hidden on first use.
    QLabel* checkBadge();
    bool isBadgeVisible() const;

    QSize sizeHint() const override { return QSize(side, side); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The badge's place: the bottom-trailing corner (bottom-left in right-to-left layouts).
    void placeBadge();

    BrowserTabPreviewDrawerAction m_action;
    bool m_pointerInside = false;
    QLabel* m_badge = nullptr;
};

// The row of the drawer's three action buttons (reload, copy title and link, more), 8 points
// apart, 82 x 22 points. A click hands its action and its button to the latest callback.
class BrowserTabPreviewControlBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 8;
    static constexpr QSize barSize = QSize(82, 22);

    using PerformAction = std::function<void(BrowserTabPreviewDrawerAction, QWidget* button)>;

    explicit BrowserTabPreviewControlBar(QWidget* parent = nullptr);

    // Stores the callback and shows the copy button's check while `isCopied`.
    void update(bool isCopied, PerformAction performAction);
    const QList<BrowserTabPreviewActionButton*>& buttons() const { return m_buttons; }

private:
    QList<BrowserTabPreviewActionButton*> m_buttons;
    PerformAction m_performAction;
};

} // namespace quaymark
