#pragma once

#include "Quaymark/Services/ForwardingAccessibility.hpp"

#include "Foundation/Clock.hpp"

#include <functional>
#include <optional>
#include <utility>

// Accessibility of a browser that stops for a while (a busy or swapping one, stopped and
// continued): from the call `stopsAt` names on, for `length` of the clock's time, every call runs
// out of time and the browser is held as not answering. The call it stopped at was sent: a press
// or a selection then takes effect once it runs again; the calls refused after it never reach it.
// A stopping point picked out by the element's name or label, for the tests of tab commands.
class StallingAccessibility final : public ForwardingAccessibility {
public:
    using Moment = std::function<bool(quaymark::platform::Accessibility&, const AccessibilityElement&, const QString&)>;
    StallingAccessibility(std::shared_ptr<quaymark::platform::Accessibility> inner, const quaymark::ManualClock& clock,
                          Moment stopsAt, Duration length)
        : ForwardingAccessibility(std::move(inner)), m_clock(clock), m_stopsAt(std::move(stopsAt)), m_length(length)
    {
    }
    std::expected<AccessibilityValue, AccessibilityError> copyAttribute(const AccessibilityElement& e, const QString& a) const override
    {
        if (stops(e, a))
            return std::unexpected(AccessibilityError::CannotComplete);
        return inner().copyAttribute(e, a);
    }
    std::expected<void, AccessibilityError> setAttribute(const AccessibilityElement& e, const QString& a,
                                                         const AccessibilityValue& v) override
    {
        if (stops(e, a, [this, e, a, v] { (void)inner().setAttribute(e, a, v); }))
            return std::unexpected(AccessibilityError::CannotComplete);
        return inner().setAttribute(e, a, v);
    }
    std::expected<void, AccessibilityError> performAction(const AccessibilityElement& e, const QString& action) override
    {
        if (stops(e, action, [this, e, action] { (void)inner().performAction(e, action); }))
            return std::unexpected(AccessibilityError::CannotComplete);
        return inner().performAction(e, action);
    }
    std::optional<quint64> applicationSilences(qint32) const override
    {
        return stopped() ? std::nullopt : std::optional(m_silences);
    }
    // On each pause: the browser runs again once its time is over, and does what it was sent.
    void tick()
    {
        if (m_until && m_clock.monotonic() >= *m_until)
            runAgain();
    }
    void runAgain()
    {
        m_until.reset();
        if (auto sent = std::exchange(m_sent, {}))
            sent();
    }
    bool hasStopped() const { return !m_stopsAt; }

private:
    bool stopped() const { return m_until.has_value(); }
    bool stops(const AccessibilityElement& e, const QString& what, std::function<void()> sent = {}) const
    {
        if (stopped())
            return true;
        if (!m_stopsAt || !m_stopsAt(inner(), e, what))
            return false;
        m_stopsAt = {};
        m_until = m_clock.monotonic() + m_length;
        ++m_silences;
        m_sent = std::move(sent);
        return true;
    }
    const quaymark::ManualClock& m_clock;
    mutable Moment m_stopsAt;
    Duration m_length;
    mutable std::optional<Duration> m_until;
    mutable quint64 m_silences = 0;
    mutable std::function<void()> m_sent;
};

namespace stalling {

// The press of the element of this lasting name.
inline StallingAccessibility::Moment pressOf(const QString& identity)
{
    return [identity](quaymark::platform::Accessibility& ax, const quaymark::platform::AccessibilityElement& e, const QString& what) {
        return what == QLatin1String("AXPress") && ax.elementIdentity(e) == identity;
    };
}

// The read of this attribute of the element of this lasting name.
inline StallingAccessibility::Moment readOf(const QString& attribute, const QString& identity)
{
    return [attribute, identity](quaymark::platform::Accessibility& ax, const quaymark::platform::AccessibilityElement& e,
                                 const QString& what) { return what == attribute && ax.elementIdentity(e) == identity; };
}

} // namespace stalling
