#pragma once

#include <QList>
#include <QObject>
#include <QRect>

#include <memory>
#include <vector>

class QWidget;

namespace quaymark {

// Thin windows along the screens' left edges, over the band where the pointer opens the panel, for
// a display that tells the program of the pointer only over its own windows (XWayland: the
// compositor tells the X server of the pointer only while it is over an X11 window). Transparent,
// never focused, placed past the window manager. Main thread.
class EdgeStrips : public QObject {
    Q_OBJECT
public:
    // The object name of each strip's window.
    static constexpr const char* windowName = "edgeHover.strip";

    // verticalMargin: the band's margin at a screen's top and bottom.
    explicit EdgeStrips(double verticalMargin, QObject* parent = nullptr);
    ~EdgeStrips() override;

    // One strip per screen, triggerWidth wide along its band, while shown; none otherwise. The
    // strips follow screens that come, go or change.
    void update(bool shown, double triggerWidth);
    // The shown strips' frames (Qt's global coordinates).
    QList<QRect> frames() const;

    // The band of a screen (Qt's coordinates): its left edge, triggerWidth wide (at least a pixel),
    // less the band's margin at the top and the bottom.
    static QRect band(const QRect& screen, double triggerWidth, double verticalMargin);

private:
    void place();

    std::vector<std::unique_ptr<QWidget>> m_windows;
    const double m_verticalMargin;
    bool m_shown = false;
    double m_triggerWidth = 0;
    QList<QMetaObject::Connection> m_screenConnections;
};

} // namespace quaymark
