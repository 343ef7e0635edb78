#include "Views/Finder/FileList/FinderDrawerRenameTextField.hpp"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QToolTip>

namespace quaymark {

FinderDrawerRenameTextField::FinderDrawerRenameTextField(int focusToken, QWidget* parent)
    : QLineEdit(parent)
    , m_focusToken(focusToken)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QFont semibold = font();
    semibold.setWeight(QFont::DemiBold);
    setFont(semibold);
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!m_refusal.isEmpty()) {
            m_refusal.clear();
            setToolTip({});
        }
    });
}

FinderDrawerRenameTextField::Range FinderDrawerRenameTextField::stemSelectionRange(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && dot < name.size() - 1)
        return {0, dot};
    return {0, name.size()};
}

void FinderDrawerRenameTextField::selectStem()
{
    const Range range = stemSelectionRange(text());
    setSelection(int(range.location), int(range.length));
}

void FinderDrawerRenameTextField::setFocusToken(int token)
{
    if (token == m_focusToken)
        return;
    QTimer::singleShot(0, this, [this, token] { takeFocus(token); });
}

void FinderDrawerRenameTextField::takeFocus(int token)
{
    if (token == m_focusToken || !window() || !window()->isVisible() || !isVisible())
        return;
    m_focusToken = token;
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
    selectStem();
}

void FinderDrawerRenameTextField::showRefusal(const QString& message)
{
    m_refusal = message;
    setToolTip(message);
    if (isVisible())
        QToolTip::showText(mapToGlobal(QPoint(0, height())), message, this);
}

void FinderDrawerRenameTextField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        Q_EMIT commitRequested();
        return;
    case Qt::Key_Escape:
        event->accept();
        Q_EMIT cancelRequested();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void FinderDrawerRenameTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The field's own context menu takes the focus for a moment, and a window that is no longer
    // the active one keeps its focus widget for when it is again: editing goes on under both.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    Q_EMIT commitRequested();
}

} // namespace quaymark
