#include "Services/QuickSwitches/PowerAssertionSession.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

namespace {
// The refusal code of a system without assertions.
constexpr qint32 kNoPowerAssertions = -1;
} // namespace

ScreenAwakeError keepAwakeStartError(qint32 code)
{
    return {ScreenAwakeError::Kind::commandFailed,
            QuaymarkDesktopWords::format(QStringLiteral("keepAwake.error.start"), QStringLiteral("Couldn’t keep the display awake. macOS returned %d."), QStringLiteral("Couldn’t keep the display awake. This computer refused with code %d."), code)};
}

PowerAssertionSession::PowerAssertionSession(CreateAssertion createAssertion, ReleaseAssertion releaseAssertion)
    : m_createAssertion(std::move(createAssertion))
    , m_releaseAssertion(std::move(releaseAssertion))
{
}

PowerAssertionSession PowerAssertionSession::over(std::shared_ptr<platform::PowerAssertions> assertions)
{
    return PowerAssertionSession(
        [assertions](Kind kind, QString reason) -> QCoro::Task<CreationResult> {
            if (!assertions)
                co_return std::unexpected(kNoPowerAssertions);
            co_return co_await assertions->create(kind, std::move(reason));
        },
        [assertions](AssertionID id) {
            if (assertions)
                assertions->release(id);
        });
}

PowerAssertionSession::~PowerAssertionSession()
{
    if (m_state)
        stop();
}

QCoro::Task<std::expected<void, ScreenAwakeError>> PowerAssertionSession::start(QString reason)
{
    if (holdsAny() || m_state->isStarting)
        co_return std::expected<void, ScreenAwakeError>{};
    const std::weak_ptr<State> weakState = m_state;
    const ReleaseAssertion release = m_releaseAssertion;
    const CreateAssertion create = m_createAssertion;
    const quint64 generation = m_state->generation;
    m_state->isStarting = true;
    // Still this run of this session: not stopped, not gone.
    const auto current = [&weakState, generation] {
        const auto state = weakState.lock();
        return state && state->generation == generation;
    };

    const CreationResult system = co_await create(Kind::systemSleep, reason);
    if (!current()) {
        if (system)
            release(*system);
        co_return std::expected<void, ScreenAwakeError>{};
    }
    if (!system) {
        m_state->isStarting = false;
        co_return std::unexpected(keepAwakeStartError(system.error()));
    }
    systemAssertionID = *system;

    const CreationResult display = co_await create(Kind::displaySleep, reason);
    if (!current()) {
        // stop() dropped the system assertion already.
        if (display)
            release(*display);
        co_return std::expected<void, ScreenAwakeError>{};
    }
    m_state->isStarting = false;
    if (!display) {
        release(*systemAssertionID);
        systemAssertionID.reset();
        co_return std::unexpected(keepAwakeStartError(display.error()));
    }
    displayAssertionID = *display;
    co_return std::expected<void, ScreenAwakeError>{};
}

void PowerAssertionSession::stop()
{
    ++m_state->generation;
    m_state->isStarting = false;
    if (systemAssertionID) {
        m_releaseAssertion(*systemAssertionID);
        systemAssertionID.reset();
    }
    if (displayAssertionID) {
        m_releaseAssertion(*displayAssertionID);
        displayAssertionID.reset();
    }
}

} // namespace quaymark
