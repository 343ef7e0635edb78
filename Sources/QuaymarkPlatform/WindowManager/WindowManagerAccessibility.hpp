#pragma once

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/WindowContents.hpp"
#include "X11/X11PointScale.hpp"
#include "WindowManager/WindowManagerActions.hpp"

#include <QHash>
#include <QSize>

#include <atomic>
#include <memory>
#include <mutex>

namespace quaymark::platform {

// Accessibility for the processes whose windows a window manager (an X11 one, a Wayland
// compositor) lists, as far as it knows them: an application element whose windows have titles, frames, minimised, full-screen
// and main states, the title bar's close, minimise, zoom and full-screen buttons and a raise,
// each setting and action done through the window manager. What is inside a window (its
// children, its menu bar, what the window manager does not know) comes from the window contents
// where the application answers them (AT-SPI); their elements, and every other process, go to
// the fallback, which answers the contents' elements too.
class WindowManagerAccessibility : public Accessibility {
    Q_OBJECT
public:
    // Positions and sizes are in points of the given scale.
    WindowManagerAccessibility(std::shared_ptr<WindowManagerActions> actions, std::shared_ptr<Accessibility> fallback,
                           X11PointScale scale = {}, std::shared_ptr<WindowContents> contents = nullptr);

    // No permission guards the window manager's hints: trusted.
    bool isProcessTrusted() const override { return true; }
    bool promptForTrust() override { return true; }
    AccessibilityElement applicationElement(qint32 pid) const override;
    std::expected<AccessibilityValue, AccessibilityError> copyAttribute(const AccessibilityElement& element,
                                                                       const QString& attribute) const override;
    std::expected<void, AccessibilityError> setAttribute(const AccessibilityElement& element, const QString& attribute,
                                                        const AccessibilityValue& value) override;
    std::expected<QStringList, AccessibilityError> actionNames(const AccessibilityElement& element) const override;
    std::expected<void, AccessibilityError> performAction(const AccessibilityElement& element, const QString& action) override;
    std::expected<void, AccessibilityError> setMessagingTimeout(const AccessibilityElement& element, Duration timeout) override;
    std::optional<std::expected<quint32, AccessibilityError>> windowNumber(const AccessibilityElement& window) const override;
    std::optional<AccessibilityElement> remoteWindowElement(qint32 pid, quint32 windowNumber, Duration budget) const override;
    std::expected<std::unique_ptr<AccessibilityObserver>, AccessibilityError> createObserver(qint32 pid) override;
    std::expected<AccessibilityElement, AccessibilityError> elementAtPosition(const AccessibilityElement& application,
                                                                             QPointF point) const override;
    bool hasRemoteTokenElements() const override;
    // Within a pass the window manager is asked once for each process's windows, the active
    // window and, for all windows of an application at once, their facts.
    std::shared_ptr<void> beginReadPass() const override;
    // From the picture the window manager's events keep, on the thread that keeps it: the
    // process's windows (bottom to top) with their facts, and the active window.
    std::shared_ptr<const AccessibilityPassSeed> readPassSeed(qint32 pid) const override;
    std::shared_ptr<void> beginSeededReadPass(const std::shared_ptr<const AccessibilityPassSeed>& seed) const override;
    std::optional<AccessibilityElement> elementForRemoteToken(const QByteArray& token) const override;
    std::optional<quint64> applicationSilences(qint32 pid) const override;
    bool listsNoTree(qint32 pid) const override;
    // The window manager's answers change with no count kept of them: none, whatever the
    // fallback keeps (each read asks).
    std::optional<quint64> answerGeneration() const override { return std::nullopt; }
    // Own elements are named by their kind, window and process; the rest by the fallback.
    std::optional<QString> elementIdentity(const AccessibilityElement& element) const override;

    // The kinds of element this backend hands out; the token says which and of what.
    enum class Kind : quint64 { Application = 1, Window, CloseButton, MinimizeButton, ZoomButton, FullScreenButton };
    static AccessibilityElement element(Kind kind, quint32 subject, qint32 pid);
    static bool isOwn(const AccessibilityElement& element);

    // How many frame writes sat out the whole wait for the window manager's answer.
    quint64 frameAnswerTimeouts() const { return m_frameAnswerTimeouts.load(); }

private:
    // The window manager's latest answer to a size asked of a window: a window with size steps or
    // a minimum takes another size than asked, and takes that same one when asked again.
    struct SizeAnswer {
        QSize asked;
        QSize given;
    };
    static constexpr qsizetype kMaximumSizeAnswers = 256;
    bool isAnswered(quint32 window, const QSize& asked, const QSize& current) const;
    void noteAnswer(quint32 window, const QSize& asked, const QSize& given);

    static Kind kindOf(const AccessibilityElement& element);
    static quint32 subjectOf(const AccessibilityElement& element);
    // The element's window when it still belongs to the element's process.
    std::optional<ManagedWindowFacts> ownWindow(const AccessibilityElement& element) const;
    // What the window manager says, from the calling thread's pass where one is open.
public:
    struct ReadPass;

private:
    ReadPass* currentPass() const;
    void forgetPass() const;
    QList<quint32> windowsOf(qint32 pid) const;
    quint32 activeWindow() const;
    std::optional<ManagedWindowFacts> factsOf(quint32 window) const;
    // The content element of a window, where its application answers.
    std::optional<AccessibilityElement> content(const ManagedWindowFacts& window) const;
    // The window of a process that a content window (its title) stands for.
    static std::optional<AccessibilityElement> windowFor(const WindowManagerActions& actions, qint32 pid, const QString& title);

    std::shared_ptr<WindowManagerActions> m_actions;
    std::shared_ptr<Accessibility> m_fallback;
    X11PointScale m_scale;
    std::shared_ptr<WindowContents> m_contents;
    // Frame writes come from the window-layout queue and others: guarded.
    mutable std::mutex m_sizeAnswersLock;
    QHash<quint32, SizeAnswer> m_sizeAnswers;
    std::atomic<quint64> m_frameAnswerTimeouts{0};
};

} // namespace quaymark::platform
