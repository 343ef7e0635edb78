#include "WindowManager/WindowManagerAccessibility.hpp"

#include "Platform/Accessibility/AccessibilityNames.hpp"

namespace quaymark::platform {

namespace {

constexpr quint64 kManagedElementMark = quint64(1) << 63;
constexpr int kManagedKindShift = 32;
constexpr quint64 kManagedSubjectMask = 0xFFFFFFFFu;

const QString kManagedApplication = QStringLiteral("AXApplication");
const QString kManagedWindow = QStringLiteral("AXWindow");
const QString kManagedStandardWindow = QStringLiteral("AXStandardWindow");
const QString kManagedDialog = QStringLiteral("AXDialog");
// How long a frame write waits for the window manager to answer it.
constexpr std::chrono::milliseconds kManagedFrameAnswerTimeout{500};
const QString kManagedMainWindow = QStringLiteral("AXMainWindow");
const QString kManagedWindowNumber = QStringLiteral("AXWindowNumber");
const QString kManagedMinimizeButton = QStringLiteral("AXMinimizeButton");
const QString kManagedZoomButton = QStringLiteral("AXZoomButton");
const QString kManagedFullScreenButton = QStringLiteral("AXFullScreenButton");
const QString kManagedMenuBar = QStringLiteral("AXMenuBar");

std::unexpected<AccessibilityError> managedAxFailure(AccessibilityError error)
{
    return std::unexpected(error);
}

std::expected<void, AccessibilityError> managedAxDone(bool sent)
{
    if (!sent)
        return std::unexpected(AccessibilityError::CannotComplete);
    return {};
}

} // namespace

// The answers of one pass of the thread that opened it; at most a pass's windows.
struct WindowManagerAccessibility::ReadPass {
    const WindowManagerAccessibility* owner = nullptr;
    ReadPass* outer = nullptr;
    QHash<qint32, QList<quint32>> windowsByPid;
    std::optional<quint32> active;
    QHash<quint32, std::optional<ManagedWindowFacts>> facts;
    // Taken from the events' picture of every window: a process it does not list has none.
    bool complete = false;
};

namespace {
thread_local WindowManagerAccessibility::ReadPass* tManagedReadPass = nullptr;

// Makes the pass the calling thread's current one, until the handle goes.
std::shared_ptr<void> opened(WindowManagerAccessibility::ReadPass* pass)
{
    tManagedReadPass = pass;
    // Ended on the thread that began it, innermost first.
    return std::shared_ptr<void>(pass, [](void* raw) {
        auto* ended = static_cast<WindowManagerAccessibility::ReadPass*>(raw);
        if (tManagedReadPass == ended)
            tManagedReadPass = ended->outer;
        delete ended;
    });
}
} // namespace

std::shared_ptr<void> WindowManagerAccessibility::beginReadPass() const
{
    if (!m_actions)
        return nullptr;
    auto* pass = new ReadPass{this, tManagedReadPass, {}, {}, {}, false};
    if (const std::shared_ptr<const ManagedWindowsMoment> moment = m_actions->moment()) {
        pass->complete = true;
        pass->active = moment->activeWindow;
        pass->facts.reserve(moment->windows.size());
        for (const ManagedWindowFacts& window : moment->windows) {
            pass->facts.insert(window.id, window);
            if (window.pid > 0)
                pass->windowsByPid[window.pid].append(window.id);
        }
    }
    return opened(pass);
}

namespace {
// One process's windows and the active window as a picture of them said on the thread it was
// taken on; for passes of the accessibility that took it.
struct ManagedPassSeed final : AccessibilityPassSeed {
    const WindowManagerAccessibility* owner = nullptr;
    qint32 pid = 0;
    QList<ManagedWindowFacts> windows; // bottom to top
    quint32 activeWindow = 0;
};
} // namespace

std::shared_ptr<const AccessibilityPassSeed> WindowManagerAccessibility::readPassSeed(qint32 pid) const
{
    if (!m_actions || pid <= 0)
        return nullptr;
    const std::shared_ptr<const ManagedWindowsMoment> moment = m_actions->moment();
    if (!moment)
        return nullptr;
    auto seed = std::make_shared<ManagedPassSeed>();
    seed->owner = this;
    seed->pid = pid;
    seed->activeWindow = moment->activeWindow;
    for (const ManagedWindowFacts& window : moment->windows)
        if (window.pid == pid)
            seed->windows.append(window);
    return seed;
}

std::shared_ptr<void> WindowManagerAccessibility::beginSeededReadPass(const std::shared_ptr<const AccessibilityPassSeed>& seed) const
{
    const auto* managed = dynamic_cast<const ManagedPassSeed*>(seed.get());
    if (!managed || managed->owner != this)
        return beginReadPass();
    auto* pass = new ReadPass{this, tManagedReadPass, {}, managed->activeWindow, {}, false};
    // The process is known even without windows: none of its reads asks for them.
    QList<quint32>& windows = pass->windowsByPid[managed->pid];
    for (const ManagedWindowFacts& window : managed->windows) {
        windows.append(window.id);
        pass->facts.insert(window.id, window);
    }
    return opened(pass);
}

WindowManagerAccessibility::ReadPass* WindowManagerAccessibility::currentPass() const
{
    for (ReadPass* pass = tManagedReadPass; pass; pass = pass->outer)
        if (pass->owner == this)
            return pass;
    return nullptr;
}

void WindowManagerAccessibility::forgetPass() const
{
    if (ReadPass* pass = currentPass()) {
        pass->windowsByPid.clear();
        pass->active.reset();
        pass->facts.clear();
        pass->complete = false;
    }
}

QList<quint32> WindowManagerAccessibility::windowsOf(qint32 pid) const
{
    ReadPass* pass = currentPass();
    if (!pass)
        return m_actions->windowsOf(pid);
    const auto known = pass->windowsByPid.constFind(pid);
    if (known != pass->windowsByPid.cend())
        return *known;
    if (pass->complete || pid <= 0)
        return {};
    const QList<quint32> windows = m_actions->windowsOf(pid);
    pass->windowsByPid.insert(pid, windows);
    return windows;
}

quint32 WindowManagerAccessibility::activeWindow() const
{
    ReadPass* pass = currentPass();
    if (!pass)
        return m_actions->activeWindow();
    if (!pass->active)
        pass->active = m_actions->activeWindow();
    return *pass->active;
}

std::optional<ManagedWindowFacts> WindowManagerAccessibility::factsOf(quint32 window) const
{
    ReadPass* pass = currentPass();
    if (!pass)
        return m_actions->facts(window);
    const auto known = pass->facts.constFind(window);
    if (known != pass->facts.cend())
        return *known;
    return *pass->facts.insert(window, m_actions->facts(window));
}

WindowManagerAccessibility::WindowManagerAccessibility(std::shared_ptr<WindowManagerActions> actions, std::shared_ptr<Accessibility> fallback,
                                               X11PointScale scale, std::shared_ptr<WindowContents> contents)
    : m_actions(std::move(actions)), m_fallback(std::move(fallback)), m_scale(scale), m_contents(std::move(contents))
{
    if (m_contents && m_actions) {
        // Content windows in notifications are named by their window manager's windows.
        m_contents->setWindowElementResolver([actions = m_actions](qint32 pid, const QString& title, const QRect&) {
            return windowFor(*actions, pid, title);
        });
    }
    if (m_fallback)
        connect(m_fallback.get(), &Accessibility::applicationJoined, this, &Accessibility::applicationJoined);
}

std::optional<AccessibilityElement> WindowManagerAccessibility::windowFor(const WindowManagerActions& actions, qint32 pid, const QString& title)
{
    const QList<quint32> windows = actions.windowsOf(pid);
    QList<quint32> named;
    for (const quint32 window : windows) {
        const auto facts = actions.facts(window);
        if (facts && facts->title == title)
            named << window;
    }
    // A window the window manager does not list yet (just created) has no element.
    if (named.size() == 1)
        return element(Kind::Window, named.front(), pid);
    return std::nullopt;
}

std::optional<AccessibilityElement> WindowManagerAccessibility::content(const ManagedWindowFacts& window) const
{
    if (!m_contents || !m_fallback)
        return std::nullopt;
    return m_contents->windowContent(window.pid, window.id, window.title, window.frame);
}

bool WindowManagerAccessibility::isAnswered(quint32 window, const QSize& asked, const QSize& current) const
{
    const std::lock_guard held(m_sizeAnswersLock);
    const auto it = m_sizeAnswers.constFind(window);
    return it != m_sizeAnswers.cend() && it->asked == asked && it->given == current;
}

void WindowManagerAccessibility::noteAnswer(quint32 window, const QSize& asked, const QSize& given)
{
    const std::lock_guard held(m_sizeAnswersLock);
    if (m_sizeAnswers.size() >= kMaximumSizeAnswers && !m_sizeAnswers.contains(window))
        m_sizeAnswers.clear();
    m_sizeAnswers.insert(window, SizeAnswer{asked, given});
}

AccessibilityElement WindowManagerAccessibility::element(Kind kind, quint32 subject, qint32 pid)
{
    return {kManagedElementMark | (quint64(kind) << kManagedKindShift) | subject, pid};
}

bool WindowManagerAccessibility::isOwn(const AccessibilityElement& element)
{
    return (element.token & kManagedElementMark) != 0;
}

WindowManagerAccessibility::Kind WindowManagerAccessibility::kindOf(const AccessibilityElement& element)
{
    return Kind((element.token & ~kManagedElementMark) >> kManagedKindShift);
}

quint32 WindowManagerAccessibility::subjectOf(const AccessibilityElement& element)
{
    return quint32(element.token & kManagedSubjectMask);
}

std::optional<ManagedWindowFacts> WindowManagerAccessibility::ownWindow(const AccessibilityElement& element) const
{
    auto facts = factsOf(subjectOf(element));
    if (!facts || facts->pid != element.pid)
        return std::nullopt;
    return facts;
}

AccessibilityElement WindowManagerAccessibility::applicationElement(qint32 pid) const
{
    if (m_actions && !windowsOf(pid).isEmpty())
        return element(Kind::Application, quint32(pid), pid);
    return m_fallback ? m_fallback->applicationElement(pid) : AccessibilityElement{};
}

std::expected<AccessibilityValue, AccessibilityError> WindowManagerAccessibility::copyAttribute(const AccessibilityElement& element,
                                                                                           const QString& attribute) const
{
    if (!isOwn(element))
        return m_fallback ? m_fallback->copyAttribute(element, attribute) : managedAxFailure(AccessibilityError::InvalidElement);
    const Kind kind = kindOf(element);
    if (kind == Kind::Application) {
        const QList<quint32> windows = windowsOf(element.pid);
        if (windows.isEmpty())
            return managedAxFailure(AccessibilityError::InvalidElement);
        const quint32 active = activeWindow();
        if (attribute == ax::kRole)
            return AccessibilityValue(kManagedApplication);
        if (attribute == ax::kWindows) {
            // A pass reads next what the windows say: all of them at once.
            if (ReadPass* pass = currentPass()) {
                QList<quint32> unknown;
                for (const quint32 window : windows)
                    if (!pass->facts.contains(window))
                        unknown.append(window);
                const QList<std::optional<ManagedWindowFacts>> facts =
                    unknown.isEmpty() ? QList<std::optional<ManagedWindowFacts>>() : m_actions->factsOf(unknown);
                for (qsizetype i = 0; i < unknown.size(); ++i)
                    pass->facts.insert(unknown.at(i), facts.value(i));
            }
            QList<AccessibilityElement> elements;
            for (auto it = windows.crbegin(); it != windows.crend(); ++it)
                elements.append(WindowManagerAccessibility::element(Kind::Window, *it, element.pid));
            return AccessibilityValue(elements);
        }
        if (attribute == ax::kFrontmost)
            return AccessibilityValue(windows.contains(active));
        if (attribute == ax::kFocusedWindow || attribute == kManagedMainWindow) {
            if (!windows.contains(active))
                return managedAxFailure(AccessibilityError::NoValue);
            return AccessibilityValue(WindowManagerAccessibility::element(Kind::Window, active, element.pid));
        }
        if (attribute == kManagedMenuBar) {
            const auto facts = factsOf(windows.contains(active) ? active : windows.last());
            if (const auto inside = facts ? content(*facts) : std::nullopt)
                return m_fallback->copyAttribute(*inside, attribute);
            return managedAxFailure(AccessibilityError::NoValue);
        }
        return managedAxFailure(AccessibilityError::AttributeUnsupported);
    }
    const auto window = ownWindow(element);
    if (!window)
        return managedAxFailure(AccessibilityError::InvalidElement);
    if (kind != Kind::Window) {
        static const QHash<Kind, QString> subroles{{Kind::CloseButton, ax::kCloseButton},
                                                   {Kind::MinimizeButton, kManagedMinimizeButton},
                                                   {Kind::ZoomButton, kManagedZoomButton},
                                                   {Kind::FullScreenButton, kManagedFullScreenButton}};
        if (attribute == ax::kRole)
            return AccessibilityValue(ax::kButton);
        if (attribute == ax::kSubrole)
            return AccessibilityValue(subroles.value(kind));
        if (attribute == ax::kEnabled)
            return AccessibilityValue(true);
        if (attribute == ax::kParent)
            return AccessibilityValue(WindowManagerAccessibility::element(Kind::Window, window->id, element.pid));
        return managedAxFailure(AccessibilityError::AttributeUnsupported);
    }
    static const QHash<QString, Kind> buttons{{ax::kCloseButton, Kind::CloseButton},
                                              {kManagedMinimizeButton, Kind::MinimizeButton},
                                              {kManagedZoomButton, Kind::ZoomButton},
                                              {kManagedFullScreenButton, Kind::FullScreenButton}};
    if (const auto button = buttons.constFind(attribute); button != buttons.constEnd())
        return AccessibilityValue(WindowManagerAccessibility::element(*button, window->id, element.pid));
    if (attribute == ax::kRole)
        return AccessibilityValue(kManagedWindow);
    if (attribute == ax::kSubrole)
        return AccessibilityValue(window->isStandard ? kManagedStandardWindow : kManagedDialog);
    if (attribute == ax::kTitle)
        return AccessibilityValue(window->title);
    if (attribute == ax::kPosition)
        return AccessibilityValue(m_scale.toPoints(window->frame).topLeft());
    if (attribute == ax::kSize)
        return AccessibilityValue(m_scale.toPoints(window->frame).size());
    if (attribute == ax::kMinimized)
        return AccessibilityValue(window->minimized);
    if (attribute == ax::kFullScreen)
        return AccessibilityValue(window->fullScreen);
    if (attribute == ax::kMain || attribute == ax::kFocused)
        return AccessibilityValue(activeWindow() == window->id);
    if (attribute == kManagedWindowNumber)
        return AccessibilityValue(window->id);
    if (attribute == ax::kParent)
        return AccessibilityValue(WindowManagerAccessibility::element(Kind::Application, quint32(element.pid), element.pid));
    // The rest (children, menu bar, description) the application tells about itself.
    if (const auto inside = content(*window))
        return m_fallback->copyAttribute(*inside, attribute);
    return managedAxFailure(AccessibilityError::AttributeUnsupported);
}

std::expected<void, AccessibilityError> WindowManagerAccessibility::setAttribute(const AccessibilityElement& element,
                                                                            const QString& attribute,
                                                                            const AccessibilityValue& value)
{
    if (!isOwn(element))
        return m_fallback ? m_fallback->setAttribute(element, attribute, value) : managedAxFailure(AccessibilityError::InvalidElement);
    // What a write changes is read afresh, by the write itself and after it.
    forgetPass();
    const std::shared_ptr<void> forgetsAfter(nullptr, [this](void*) { forgetPass(); });
    const Kind kind = kindOf(element);
    if (kind == Kind::Application) {
        const QList<quint32> windows = m_actions->windowsOf(element.pid);
        if (windows.isEmpty())
            return managedAxFailure(AccessibilityError::InvalidElement);
        if (attribute == ax::kFrontmost) {
            if (!value.toBool().value_or(false))
                return {};
            return managedAxDone(m_actions->activate(windows.last()));
        }
        if (attribute == ax::kFocusedWindow) {
            const auto target = value.toElement();
            if (!target || !isOwn(*target) || !windows.contains(subjectOf(*target)))
                return managedAxFailure(AccessibilityError::IllegalArgument);
            return managedAxDone(m_actions->activate(subjectOf(*target)));
        }
        return managedAxFailure(AccessibilityError::AttributeUnsupported);
    }
    if (kind != Kind::Window)
        return managedAxFailure(AccessibilityError::AttributeUnsupported);
    const auto window = ownWindow(element);
    if (!window)
        return managedAxFailure(AccessibilityError::InvalidElement);
    if (attribute == ax::kPosition || attribute == ax::kSize) {
        const auto point = value.toPoint();
        const auto size = value.toSize();
        if (attribute == ax::kPosition ? !point : !size)
            return managedAxFailure(AccessibilityError::IllegalArgument);
        // A maximised window keeps its frame until the state goes.
        if (window->partlyMaximized)
            (void)m_actions->setMaximized(window->id, false);
        const std::optional<QPoint> origin = point ? std::optional<QPoint>(m_scale.toPixels(*point)) : std::nullopt;
        const std::optional<QSize> extent = size ? std::optional<QSize>(m_scale.toPixels(*size)) : std::nullopt;
        const bool sent = attribute == ax::kPosition ? m_actions->moveResize(window->id, origin, std::nullopt)
                                                     : m_actions->moveResize(window->id, std::nullopt, extent);
        if (sent) {
            // Reads that follow see the frame the window manager gave.
            const auto settled = [&](const QRect& frame) {
                return attribute == ax::kPosition ? frame.topLeft() == *origin : frame.size() == *extent;
            };
            // A size the window manager already answered with the frame shown now is given the
            // same answer again: nothing to wait for (a terminal never takes the size asked).
            const bool answered = extent && isAnswered(window->id, *extent, window->frame.size());
            QRect given = window->frame;
            if ((!settled(window->frame) && !answered) || window->partlyMaximized) {
                bool timedOut = false;
                if (const auto frame = m_actions->waitForFrame(window->id, window->frame, settled, kManagedFrameAnswerTimeout, &timedOut))
                    given = *frame;
                if (timedOut)
                    ++m_frameAnswerTimeouts;
            }
            // A window leaving its maximised state passes through other frames first: only a
            // plain answer is kept.
            if (extent && !window->partlyMaximized)
                noteAnswer(window->id, *extent, given.size());
        }
        return managedAxDone(sent);
    }
    const auto flag = value.toBool();
    if (!flag)
        return managedAxFailure(AccessibilityError::IllegalArgument);
    if (attribute == ax::kMinimized)
        return *flag == window->minimized ? std::expected<void, AccessibilityError>() : managedAxDone(m_actions->setMinimized(window->id, *flag));
    if (attribute == ax::kFullScreen)
        return *flag == window->fullScreen ? std::expected<void, AccessibilityError>() : managedAxDone(m_actions->setFullScreen(window->id, *flag));
    if (attribute == ax::kMain || attribute == ax::kFocused)
        return *flag ? managedAxDone(m_actions->activate(window->id)) : std::expected<void, AccessibilityError>();
    return managedAxFailure(AccessibilityError::AttributeUnsupported);
}

std::expected<QStringList, AccessibilityError> WindowManagerAccessibility::actionNames(const AccessibilityElement& element) const
{
    if (!isOwn(element))
        return m_fallback ? m_fallback->actionNames(element) : managedAxFailure(AccessibilityError::InvalidElement);
    switch (kindOf(element)) {
    case Kind::Application: return QStringList{};
    case Kind::Window: return QStringList{ax::kRaise};
    default: return QStringList{ax::kPress};
    }
}

std::expected<void, AccessibilityError> WindowManagerAccessibility::performAction(const AccessibilityElement& element,
                                                                             const QString& action)
{
    if (!isOwn(element))
        return m_fallback ? m_fallback->performAction(element, action) : managedAxFailure(AccessibilityError::InvalidElement);
    // What an action changes is read afresh, after it too.
    forgetPass();
    const std::shared_ptr<void> forgetsAfter(nullptr, [this](void*) { forgetPass(); });
    const Kind kind = kindOf(element);
    if (kind == Kind::Application || action != (kind == Kind::Window ? ax::kRaise : ax::kPress))
        return managedAxFailure(AccessibilityError::ActionUnsupported);
    const auto window = ownWindow(element);
    if (!window)
        return managedAxFailure(AccessibilityError::InvalidElement);
    switch (kind) {
    case Kind::Window: return managedAxDone(m_actions->activate(window->id));
    case Kind::CloseButton: return managedAxDone(m_actions->close(window->id));
    case Kind::MinimizeButton: return managedAxDone(m_actions->setMinimized(window->id, true));
    case Kind::ZoomButton: return managedAxDone(m_actions->setMaximized(window->id, !window->maximized));
    case Kind::FullScreenButton: return managedAxDone(m_actions->setFullScreen(window->id, !window->fullScreen));
    case Kind::Application: break;
    }
    return managedAxFailure(AccessibilityError::ActionUnsupported);
}

std::expected<void, AccessibilityError> WindowManagerAccessibility::setMessagingTimeout(const AccessibilityElement& element,
                                                                                   Duration timeout)
{
    if (!isOwn(element))
        return m_fallback ? m_fallback->setMessagingTimeout(element, timeout) : managedAxFailure(AccessibilityError::InvalidElement);
    // The window manager's hints answer at once; the application's contents wait as long as asked.
    if (m_contents && m_fallback) {
        if (const auto application = m_fallback->applicationElement(element.pid); !application.isNull())
            (void)m_fallback->setMessagingTimeout(application, timeout);
    }
    return {};
}

std::optional<std::expected<quint32, AccessibilityError>> WindowManagerAccessibility::windowNumber(const AccessibilityElement& window) const
{
    if (!isOwn(window))
        return m_fallback ? m_fallback->windowNumber(window) : std::nullopt;
    if (kindOf(window) != Kind::Window)
        return std::expected<quint32, AccessibilityError>(std::unexpected(AccessibilityError::AttributeUnsupported));
    return std::expected<quint32, AccessibilityError>(subjectOf(window));
}

std::optional<AccessibilityElement> WindowManagerAccessibility::remoteWindowElement(qint32 pid, quint32 windowNumber,
                                                                               Duration budget) const
{
    if (m_actions && m_actions->windowsOf(pid).contains(windowNumber))
        return element(Kind::Window, windowNumber, pid);
    return m_fallback ? m_fallback->remoteWindowElement(pid, windowNumber, budget) : std::nullopt;
}

std::expected<std::unique_ptr<AccessibilityObserver>, AccessibilityError> WindowManagerAccessibility::createObserver(qint32 pid)
{
    // The window server's events stand for the notifications of managed windows.
    if (!m_fallback)
        return managedAxFailure(AccessibilityError::NotificationUnsupported);
    return m_fallback->createObserver(pid);
}

std::expected<AccessibilityElement, AccessibilityError> WindowManagerAccessibility::elementAtPosition(const AccessibilityElement& application,
                                                                                                 QPointF point) const
{
    if (!m_fallback)
        return managedAxFailure(AccessibilityError::AttributeUnsupported);
    if (!isOwn(application))
        return m_fallback->elementAtPosition(application, point);
    // The window manager knows no insides: the application's own tree is asked.
    const AccessibilityElement inside = m_fallback->applicationElement(application.pid);
    if (inside.isNull())
        return managedAxFailure(AccessibilityError::AttributeUnsupported);
    return m_fallback->elementAtPosition(inside, point);
}

bool WindowManagerAccessibility::hasRemoteTokenElements() const
{
    return m_fallback && m_fallback->hasRemoteTokenElements();
}

std::optional<quint64> WindowManagerAccessibility::applicationSilences(qint32 pid) const
{
    return m_fallback ? m_fallback->applicationSilences(pid) : std::optional<quint64>(0);
}

bool WindowManagerAccessibility::listsNoTree(qint32 pid) const
{
    return !m_fallback || m_fallback->listsNoTree(pid);
}

std::optional<QString> WindowManagerAccessibility::elementIdentity(const AccessibilityElement& element) const
{
    if (!isOwn(element))
        return m_fallback ? m_fallback->elementIdentity(element) : std::nullopt;
    // A window's number stays while the window lives, across this program's runs too; told
    // without asking the window manager.
    return QStringLiteral("window-manager:%1:%2:%3").arg(quint64(kindOf(element))).arg(subjectOf(element)).arg(element.pid);
}

std::optional<AccessibilityElement> WindowManagerAccessibility::elementForRemoteToken(const QByteArray& token) const
{
    return m_fallback ? m_fallback->elementForRemoteToken(token) : std::nullopt;
}

} // namespace quaymark::platform
