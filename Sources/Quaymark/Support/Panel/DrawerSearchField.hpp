#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

#include <optional>

namespace quaymark {

class DrawerSearchKeyHandler;

// The line edit inside the drawers' search field; it knows when an input method is composing.
class DrawerSearchLineEdit final : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    bool isComposing() const { return m_composing; }

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_composing = false;
};

// The clear button of the search field; Tab never stops on it.
class DrawerSearchClearButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit DrawerSearchClearButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The search field at the top of the application, Finder and settings drawers: a softly filled
// pill with a magnifying glass, the query, a clear button while there is a query, an accent border
// while focused and, right behind the typed characters, a faint hint naming what Return opens.
//
// The drawer owns all state. It hands in the query, the prompt flag, the highlighted index and the
// result and column counts; the field reports every change the user makes through its signals and
// applies the drawers' key handling: arrows move the highlight, Return submits, Escape empties the
// query and then runs the drawer's Escape action.
class DrawerSearchField final : public QWidget {
    Q_OBJECT
public:
    explicit DrawerSearchField(const QString& prompt, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    bool isPromptHidden() const { return m_promptHidden; }
    void setPromptHidden(bool hidden);
    bool isFocused() const;
    void setFocused(bool focused);
    void setFieldFont(const QFont& font);
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index) { m_selectedIndex = index; }
    int resultCount() const { return m_resultCount; }
    void setResultCount(int count) { m_resultCount = count; }
    int columnCount() const { return m_columnCount; }
    void setColumnCount(int count) { m_columnCount = count; }
    std::optional<QString> submitHint() const { return m_submitHint; }
    void setSubmitHint(std::optional<QString> hint);

    // The formatted hint (" — Open %@"), or nothing while it is not shown.
    std::optional<QString> submitHintText() const;
    // Where the hint is drawn inside the line edit; it is clipped to the field.
    QRectF submitHintRect() const;
    QColor borderColor() const;
    double borderWidth() const;

    DrawerSearchLineEdit* lineEdit() const { return m_edit; }
    DrawerSearchClearButton* clearButton() const { return m_clear; }

Q_SIGNALS:
    void textEdited(const QString& text);
    void promptHiddenChanged(bool hidden);
    void focusChanged(bool focused);
    void selectedIndexChanged(int index);
    void escapeRequested();
    void submitted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void revealAndFocus();
    void focusLater();
    void refresh();

    DrawerSearchLineEdit* m_edit;
    DrawerSearchClearButton* m_clear;
    QWidget* m_hint;
    QString m_prompt;
    bool m_promptHidden = false;
    int m_selectedIndex = 0;
    int m_resultCount = 0;
    int m_columnCount = 1;
    std::optional<QString> m_submitHint;
    bool m_settingText = false;
};

} // namespace quaymark
