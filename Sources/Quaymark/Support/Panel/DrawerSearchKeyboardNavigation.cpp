#include "Support/Panel/DrawerSearchKeyboardNavigation.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>

#include <algorithm>

namespace quaymark {

std::optional<int> DrawerSearchKeyboardNavigation::movedIndex(DrawerSearchArrow arrow, int selectedIndex,
                                                              int count, int columnCount, bool composing)
{
    if (count <= 0 || composing)
        return std::nullopt;
    const int rowStep = columnCount >= 1 ? columnCount : 1;
    int step = 0;
    switch (arrow) {
    case DrawerSearchArrow::left: step = -1; break;
    case DrawerSearchArrow::right: step = 1; break;
    case DrawerSearchArrow::up: step = -rowStep; break;
    case DrawerSearchArrow::down: step = rowStep; break;
    }
    const int last = count - 1;
    const int current = std::clamp(selectedIndex, 0, last);
    // Widen before adding so a huge column count cannot overflow.
    const long long moved = static_cast<long long>(current) + step;
    return static_cast<int>(std::clamp<long long>(moved, 0, last));
}

DrawerSearchEscapeOutcome DrawerSearchKeyboardNavigation::escapeOutcome(const QString& query, bool composing)
{
    if (composing)
        return DrawerSearchEscapeOutcome::passedOn;
    if (!query.isEmpty())
        return DrawerSearchEscapeOutcome::clearedQuery;
    return DrawerSearchEscapeOutcome::ranEscape;
}

void DrawerSearchKeyboardNavigation::selectAllSearchText(const QString& query)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, [app, query] {
        QMetaObject::invokeMethod(app, [query] {
            if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget()); field && field->text() == query)
                field->selectAll();
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

DrawerSearchKeyHandler::DrawerSearchKeyHandler(QLineEdit* field, Actions actions)
    : QObject(field), m_field(field), m_actions(std::move(actions))
{
    field->installEventFilter(this);
}

namespace {

std::optional<DrawerSearchArrow> arrowFor(int key)
{
    switch (key) {
    case Qt::Key_Left: return DrawerSearchArrow::left;
    case Qt::Key_Right: return DrawerSearchArrow::right;
    case Qt::Key_Up: return DrawerSearchArrow::up;
    case Qt::Key_Down: return DrawerSearchArrow::down;
    default: return std::nullopt;
    }
}

} // namespace

bool DrawerSearchKeyHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool composing = m_actions.isComposing && m_actions.isComposing();

    if (key->key() == Qt::Key_Escape) {
        switch (DrawerSearchKeyboardNavigation::escapeOutcome(m_field->text(), composing)) {
        case DrawerSearchEscapeOutcome::passedOn:
            return false;
        case DrawerSearchEscapeOutcome::clearedQuery:
            m_field->clear();
            return true;
        case DrawerSearchEscapeOutcome::ranEscape:
            if (m_actions.onEscape)
                m_actions.onEscape();
            return true;
        }
    }

    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const int count = m_actions.count ? m_actions.count() : 0;
        if (DrawerSearchKeyboardNavigation::submits(count) && m_actions.onSubmit)
            m_actions.onSubmit();
        // Return never reaches the line edit's own handling, with or without results.
        return true;
    }

    if (const auto arrow = arrowFor(key->key())) {
        const auto moved = DrawerSearchKeyboardNavigation::movedIndex(
            *arrow, m_actions.selectedIndex ? m_actions.selectedIndex() : 0, m_actions.count ? m_actions.count() : 0,
            m_actions.columnCount ? m_actions.columnCount() : 1, composing);
        if (!moved)
            return false;
        if (m_actions.setSelectedIndex)
            m_actions.setSelectedIndex(*moved);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quaymark
