#include "Views/Finder/FileList/FinderDrawerRenameTextField.hpp"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>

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
        if (!m_refusal.isEmpty())
            showRefusal({});
    });
}

FinderDrawerRenameTextField::~FinderDrawerRenameTextField()
{
    // The label lives on the window, which may outlive the field.
    delete m_refusalLabel;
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
    QWidget* host = window();
    if (message.isEmpty() || !host || host == this) {
        if (m_refusalLabel)
            m_refusalLabel->hide();
        return;
    }
    // On the window, so no container of the field clips it.
    if (!m_refusalLabel || m_refusalLabel->parentWidget() != host) {
        delete m_refusalLabel;
        m_refusalLabel = new QLabel(host);
        m_refusalLabel->setObjectName(QStringLiteral("finderDrawerRenameRefusal"));
        m_refusalLabel->setTextFormat(Qt::PlainText);
        m_refusalLabel->setWordWrap(true);
        m_refusalLabel->setMargin(4);
        m_refusalLabel->setAutoFillBackground(true);
        m_refusalLabel->setBackgroundRole(QPalette::ToolTipBase);
        m_refusalLabel->setForegroundRole(QPalette::ToolTipText);
        m_refusalLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_refusalLabel->setText(message);
    m_refusalLabel->setAccessibleName(message);
    placeRefusal();
}

void FinderDrawerRenameTextField::placeRefusal()
{
    if (!m_refusalLabel)
        return;
    QWidget* host = m_refusalLabel->parentWidget();
    if (m_refusal.isEmpty() || !host || !isVisibleTo(host)) {
        m_refusalLabel->hide();
        return;
    }
    const int width = std::min(std::max(this->width(), 220), std::max(host->width(), 1));
    const int height = m_refusalLabel->heightForWidth(width);
    QPoint at = mapTo(host, QPoint(0, this->height()));
    // Above the field where the window ends below it; always inside the window.
    if (at.y() + height > host->height())
        at.setY(mapTo(host, QPoint(0, 0)).y() - height);
    at.setX(std::clamp(at.x(), 0, std::max(host->width() - width, 0)));
    at.setY(std::max(at.y(), 0));
    m_refusalLabel->setGeometry(QRect(at, QSize(width, std::max(height, 1))));
    m_refusalLabel->show();
    m_refusalLabel->raise();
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
    const Range selected{selectionStart(), selectedText().size()};
    const int cursor = cursorPosition();
    QLineEdit::focusOutEvent(event);
    // The field's own context menu takes the focus for a moment, and a window that is no longer
    // the active one keeps its focus widget for when it is again: editing goes on under both.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Its host hid a container of the field (a list laid out again): not the user's end of the
    // editing, which goes on with its selection once the field is on show again.
    if (!isHidden() && window() && !isVisibleTo(window())) {
        m_resume = Resume{selected, cursor};
        return;
    }
    Q_EMIT commitRequested();
}

void FinderDrawerRenameTextField::hideEvent(QHideEvent* event)
{
    QLineEdit::hideEvent(event);
    if (m_refusalLabel)
        m_refusalLabel->hide();
}

void FinderDrawerRenameTextField::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    placeRefusal();
}

void FinderDrawerRenameTextField::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeRefusal();
}

void FinderDrawerRenameTextField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    placeRefusal();
    if (!m_resume)
        return;
    const Resume resume = *m_resume;
    m_resume.reset();
    const auto takeBack = [this, resume] {
        if (!isVisible() || !window()->isVisible())
            return;
        setFocus(Qt::OtherFocusReason);
        if (resume.selection.location >= 0 && resume.selection.length > 0)
            setSelection(int(resume.selection.location), int(resume.selection.length));
        else
            setCursorPosition(resume.cursor);
    };
    // On show within a shown window the keys come back at once: a key typed before a later turn
    // would reach whatever took the focus while the field was hidden.
    if (isVisible() && window()->isVisible())
        takeBack();
    else
        QTimer::singleShot(0, this, takeBack);
}

} // namespace quaymark
