#pragma once

#include "Views/WindowLayout/Assist/WindowLayoutAssistSearch.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace quaymark {

namespace platform {
class Workspace;
}

// One application of the list: icon, name and, when it is not running, the "Open" hint.
class WindowLayoutAssistRow final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int height = 34;

    WindowLayoutAssistRow(WindowLayoutAssistItem item, QImage icon, QWidget* parent = nullptr);
    const WindowLayoutAssistItem& item() const { return m_item; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    WindowLayoutAssistItem m_item;
    QImage m_icon;
};

// The list the pill grows into: the title with a close button, a search field that has the
// keyboard from the start, and one row per result. Return picks the first result.
class WindowLayoutAssistView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 300;
    static constexpr int padding = 14;
    static constexpr int listHeight = 238;

    WindowLayoutAssistView(WindowLayoutAssistSearch search, std::function<void(const WindowLayoutAssistItem&)> onPick,
                           std::function<void()> onClose, const platform::Workspace* workspace,
                           QWidget* parent = nullptr);

    QString query() const;
    QList<WindowLayoutAssistItem> results() const { return m_search.results(query()); }
    QList<WindowLayoutAssistRow*> rows() const { return m_rows; }
    QLineEdit* searchField() const { return m_field; }
    QAbstractButton* closeButton() const { return m_close; }
    // Gives the search field the keyboard focus.
    void focusSearch();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildRows();
    void pick(const WindowLayoutAssistItem& item);

    WindowLayoutAssistSearch m_search;
    std::function<void(const WindowLayoutAssistItem&)> m_onPick;
    std::function<void()> m_onClose;
    const platform::Workspace* m_workspace = nullptr;
    QLineEdit* m_field = nullptr;
    QAbstractButton* m_close = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QList<WindowLayoutAssistRow*> m_rows;
};

} // namespace quaymark
