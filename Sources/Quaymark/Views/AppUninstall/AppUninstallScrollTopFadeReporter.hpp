#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractScrollArea;

namespace quaymark {

// An invisible 0 x 0 widget put first in a scrolled list: it finds the scroll area holding it,
// follows that area's vertical offset and writes whether the list is scrolled down by more than
// half a point, only when that answer changes. Outside any scroll area the answer is false. One
// area at a time; moving the reporter into another area moves the watch. Main thread.
class AppUninstallScrollTopFadeReporter final : public QWidget {
    Q_OBJECT
public:
    static constexpr double scrolledThreshold = 0.5;

    // A two-way binding to the flag the list's top fade follows.
    struct Binding {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };

    explicit AppUninstallScrollTopFadeReporter(Binding binding, QWidget* parent = nullptr);
    ~AppUninstallScrollTopFadeReporter() override;

    QAbstractScrollArea* watchedScrollArea() const { return m_scrollArea; }

    void refreshScrollView();
    void reportOffset();

protected:
    bool event(QEvent* event) override;

private:
    void refreshScrollViewSoon();
    void stopWatching();

    Binding m_binding;
    QPointer<QAbstractScrollArea> m_scrollArea;
    QMetaObject::Connection m_observer;
};

} // namespace quaymark
