#pragma once

#include <QWidget>

#include <functional>

namespace quaymark {

// An empty widget laid behind a button: on the next turn after it is made, and after every
// update, it reports itself, so that its owner can show a menu or picker attached to the button.
class FinderDrawerButtonAnchorView final : public QWidget {
    Q_OBJECT
public:
    explicit FinderDrawerButtonAnchorView(std::function<void(QWidget*)> onResolve, QWidget* parent = nullptr);

    // A new value of the view: the action replaced, the report made again on the next turn.
    void update(std::function<void(QWidget*)> onResolve);

private:
    void scheduleReport();

    std::function<void(QWidget*)> m_onResolve;
};

} // namespace quaymark
