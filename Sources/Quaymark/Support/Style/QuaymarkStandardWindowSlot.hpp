#pragma once

#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>

namespace quaymark {

// The one standard secondary window a service shows and reuses: made on first use, its content
// replaced at each fill (the earlier content deleted), kept on every desktop. A close by any
// route other than close() is reported. Main thread.
class QuaymarkStandardWindowSlot final : public QObject {
    Q_OBJECT
public:
    QuaymarkStandardWindowSlot(QString objectName, std::function<void()> closedElsewhere, QObject* parent = nullptr);
    ~QuaymarkStandardWindowSlot() override;

    QuaymarkStandardPanel* window() const { return m_window; }
    // The window (made when there is none) at `size`, holding `content` on the popup surface.
    QuaymarkStandardPanel* fill(QWidget* content, const QSize& size);
    // Closes and forgets the window; false when there was none.
    bool close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QuaymarkStandardPanel* release();

    QString m_objectName;
    std::function<void()> m_closedElsewhere;
    QPointer<QuaymarkStandardPanel> m_window;
};

} // namespace quaymark
