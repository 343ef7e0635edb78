#include "Views/WindowLayout/Assist/WindowLayoutAssist.hpp"
#include "Support/Widgets/OwnWindowFrames.hpp"

#include "Support/Style/QuaymarkEveryDesktop.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssistPill.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssistView.hpp"

#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

// How often the pill's ring is redrawn while it is on the screen.
constexpr Duration assistRingFrame = Duration(16);

// The floating panel of both modes: a frameless tool window above others that does not take the
// activation when shown; the list asks for the keyboard itself.
QWidget* makeAssistPanel()
{
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                           | Qt::NoDropShadowWindowHint);
    panel->setObjectName(QString::fromLatin1(WindowLayoutAssist::panelIdentifier));
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QuaymarkEveryDesktop::keep(panel);
    return panel;
}

} // namespace

WindowLayoutAssistCountdown::WindowLayoutAssistCountdown(const Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock), m_deadline(clock.monotonic() + length)
{
}

void WindowLayoutAssistCountdown::setDeadline(Duration deadline)
{
    if (deadline == m_deadline)
        return;
    m_deadline = deadline;
    Q_EMIT deadlineChanged();
}

void WindowLayoutAssistCountdown::restart() { setDeadline(m_clock.monotonic() + length); }

double WindowLayoutAssistCountdown::remainingShare() const
{
    const Duration left = m_deadline - m_clock.monotonic();
    if (left <= Duration(0))
        return 0;
    return std::min(1.0, static_cast<double>(left.count()) / static_cast<double>(length.count()));
}

WindowLayoutAssist::WindowLayoutAssist(Scheduler& scheduler, const platform::Workspace* workspace, QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_workspace(workspace), m_countdown(scheduler.clock())
{
}

WindowLayoutAssist::~WindowLayoutAssist()
{
    m_scheduler.cancel(m_ringTicker);
    delete m_panel.data();
}

void WindowLayoutAssist::showPill(QPointF at, std::function<void()> onExpand)
{
    if (!m_panel)
        m_panel = makeAssistPanel();
    m_countdown.restart();
    auto* pill = new WindowLayoutAssistPill(m_countdown, std::move(onExpand));
    place(pill, at);
    m_panel->show();
    m_panel->raise();
    // The ring empties frame by frame while the pill is up, and costs nothing once it is gone.
    m_scheduler.cancel(m_ringTicker);
    const QPointer<WindowLayoutAssistPill> ringOwner = pill;
    m_ringTicker = m_scheduler.every(assistRingFrame, pill, [ringOwner] {
        if (ringOwner)
            ringOwner->update();
    });
    setMode(Mode::pill);
}

void WindowLayoutAssist::showList(const QList<platform::RunningApplication>& running, const QList<LaunchpadAppInfo>& library,
                                  const QMap<QString, QString>& aliases, QPointF centeredAt,
                                  std::function<void(const Item&)> onPick, std::function<void()> onClose)
{
    if (!m_panel)
        m_panel = makeAssistPanel();
    m_scheduler.cancel(m_ringTicker);
    auto* list = new WindowLayoutAssistView(WindowLayoutAssistSearch::make(running, library, aliases), std::move(onPick),
                                            std::move(onClose), m_workspace);
    place(list, centeredAt);
    m_panel->show();
    m_panel->raise();
    // The list takes the keyboard so typing reaches its search field at once.
    m_panel->activateWindow();
    list->focusSearch();
    setMode(Mode::list);
}

void WindowLayoutAssist::hide()
{
    if (m_mode == Mode::hidden)
        return;
    m_scheduler.cancel(m_ringTicker);
    m_ringTicker = 0;
    if (m_panel) {
        m_panel->hide();
        if (QLayout* layout = m_panel->layout()) {
            while (QLayoutItem* item = layout->takeAt(0)) {
                if (QWidget* content = item->widget())
                    content->deleteLater();
                delete item;
            }
        }
    }
    setMode(Mode::hidden);
}

bool WindowLayoutAssist::pillContains(QPointF point) const
{
    return m_panel && m_panel->isVisible() && QRectF(OwnWindowFrames::outline(*m_panel)).contains(point);
}

QWidget* WindowLayoutAssist::content() const
{
    if (!m_panel || !m_panel->layout() || m_panel->layout()->count() == 0)
        return nullptr;
    return m_panel->layout()->itemAt(0)->widget();
}

void WindowLayoutAssist::place(QWidget* content, QPointF center)
{
    QLayout* layout = m_panel->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    content->setParent(m_panel);
    layout->addWidget(content);
    const QSize size = content->sizeHint().expandedTo(content->minimumSizeHint());
    m_panel->setFixedSize(size);
    const int x = static_cast<int>(std::lround(center.x() - size.width() * 0.5));
    const int y = static_cast<int>(std::lround(center.y() - size.height() * 0.5));
    m_panel->move(x, y);
}

void WindowLayoutAssist::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

} // namespace quaymark
