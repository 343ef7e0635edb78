#pragma once

#include "Services/Permissions/PermissionDetails.hpp"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace quaymark {

// The details sheet of one permission: a header with the symbol, the title, the official source
// link (only when the address parses) and a close button; under it the six sections (what it is,
// where, when, what is read or sent, what never happens, what goes without it) in a scrolling
// panel. The summary is not shown. 700 x 560. The close button and Escape call `dismiss`, which
// clears the window's selection. Main thread.
class PermissionDetailsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 700;
    static constexpr int sheetHeight = 560;

    // `openURL` opens the source link (default: the desktop's URL handler).
    PermissionDetailsView(const PermissionDetails& details, std::function<void()> dismiss, QWidget* parent = nullptr,
                          std::function<void(const QUrl&)> openURL = {});

    const PermissionDetails& details() const { return m_details; }
    QLabel* titleLabel() const { return m_title; }
    // Null when the entry's address does not parse.
    QAbstractButton* sourceLink() const { return m_sourceLink; }
    QAbstractButton* closeButton() const { return m_close; }
    QScrollArea* panel() const { return m_panel; }
    // The six section headings and texts, in order.
    const QList<QLabel*>& sectionHeadings() const { return m_headings; }
    const QList<QLabel*>& sectionTexts() const { return m_texts; }

    void dismiss();

    QSize sizeHint() const override { return {sheetWidth, sheetHeight}; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    PermissionDetails m_details;
    std::function<void()> m_dismiss;
    std::function<void(const QUrl&)> m_openURL;
    QLabel* m_title = nullptr;
    QAbstractButton* m_sourceLink = nullptr;
    QAbstractButton* m_close = nullptr;
    QScrollArea* m_panel = nullptr;
    QList<QLabel*> m_headings;
    QList<QLabel*> m_texts;
};

} // namespace quaymark
