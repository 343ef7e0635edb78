#include "Support/Panel/EdgeStrips.hpp"

#include "Support/Widgets/OwnWindowFrames.hpp"
#include "Support/Widgets/OwnWindowPlacement.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

std::unique_ptr<QWidget> makeStrip()
{
    auto strip = std::make_unique<QWidget>(
        nullptr, OwnWindowPlacement::edgeStripFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                                    | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint));
    strip->setObjectName(QLatin1String(EdgeStrips::windowName));
    strip->setProperty(OwnWindowFrames::paintsNothingProperty, true);
    strip->setWindowTitle(QStringLiteral("Quaymark edge"));
    strip->setAttribute(Qt::WA_TranslucentBackground);
    strip->setAttribute(Qt::WA_ShowWithoutActivating);
    strip->setAttribute(Qt::WA_DeleteOnClose, false);
    strip->setFocusPolicy(Qt::NoFocus);
    return strip;
}

} // namespace

EdgeStrips::EdgeStrips(double verticalMargin, QObject* parent) : QObject(parent), m_verticalMargin(verticalMargin)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_screenConnections << connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            m_screenConnections << connect(screen, &QScreen::geometryChanged, this, &EdgeStrips::place);
            place();
        });
        m_screenConnections << connect(app, &QGuiApplication::screenRemoved, this, &EdgeStrips::place, Qt::QueuedConnection);
        for (QScreen* screen : QGuiApplication::screens())
            m_screenConnections << connect(screen, &QScreen::geometryChanged, this, &EdgeStrips::place);
    }
}

EdgeStrips::~EdgeStrips()
{
    for (const auto& connection : std::as_const(m_screenConnections))
        disconnect(connection);
}

QRect EdgeStrips::band(const QRect& screen, double triggerWidth, double verticalMargin)
{
    const int width = std::max(1, int(std::floor(triggerWidth)));
    const int margin = int(std::ceil(verticalMargin));
    const int height = screen.height() - 2 * margin;
    if (height <= 0)
        return {};
    return QRect(screen.left(), screen.top() + margin, std::min(width, screen.width()), height);
}

void EdgeStrips::update(bool shown, double triggerWidth)
{
    if (shown == m_shown && triggerWidth == m_triggerWidth && (!shown || !m_windows.empty()))
        return;
    m_shown = shown;
    m_triggerWidth = triggerWidth;
    place();
}

void EdgeStrips::place()
{
    QList<QRect> wanted;
    if (m_shown)
        for (QScreen* screen : QGuiApplication::screens())
            if (const QRect frame = band(screen->geometry(), m_triggerWidth, m_verticalMargin); !frame.isEmpty())
                wanted << frame;
    while (m_windows.size() > std::size_t(wanted.size()))
        m_windows.pop_back();
    while (m_windows.size() < std::size_t(wanted.size()))
        m_windows.push_back(makeStrip());
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        QWidget& strip = *m_windows[std::size_t(i)];
        if (strip.geometry() != wanted[i])
            strip.setGeometry(wanted[i]);
        if (!strip.isVisible())
            strip.show();
    }
}

QList<QRect> EdgeStrips::frames() const
{
    QList<QRect> result;
    for (const auto& strip : m_windows)
        if (strip->isVisible())
            result << strip->geometry();
    return result;
}

} // namespace quaymark
