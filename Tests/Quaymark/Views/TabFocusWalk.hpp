#pragma once

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace quaymark {

// Places `view` (taken over and deleted) between two text fields in a window, focuses the first
// field and presses Tab `presses` times; how many presses left the focus anywhere but on the two
// fields (on `view` or inside it, or nowhere): 0 when Tab passes over the view.
inline int tabPressesOffTheFields(QWidget* view, int presses, QSize windowSize = QSize(700, 600))
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* after = new QLineEdit(&window);
    row->addWidget(before);
    row->addWidget(view);
    row->addWidget(after);
    window.resize(windowSize);
    window.show();
    window.activateWindow();
    before->setFocus();
    QApplication::processEvents();
    int off = 0;
    for (int press = 0; press < presses; ++press) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : &window, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        off += focused != before && focused != after;
    }
    return off;
}

} // namespace quaymark
