#pragma once

#include "Platform/Accessibility/Accessibility.hpp"

#include <memory>

// Accessibility that hands every call to another one; tests derive from it to change how a real
// application would answer some calls (an action taken differently, a change that comes late).
class ForwardingAccessibility : public quaymark::platform::Accessibility {
public:
    using AccessibilityElement = quaymark::platform::AccessibilityElement;
    using AccessibilityError = quaymark::platform::AccessibilityError;
    using AccessibilityValue = quaymark::platform::AccessibilityValue;
    using Duration = quaymark::Duration;

    explicit ForwardingAccessibility(std::shared_ptr<quaymark::platform::Accessibility> inner) : m_inner(std::move(inner))
    {
        connect(m_inner.get(), &Accessibility::applicationJoined, this, &Accessibility::applicationJoined);
    }

    bool isProcessTrusted() const override { return m_inner->isProcessTrusted(); }
    bool promptForTrust() override { return m_inner->promptForTrust(); }
    AccessibilityElement applicationElement(qint32 pid) const override { return m_inner->applicationElement(pid); }
    std::expected<AccessibilityValue, AccessibilityError> copyAttribute(const AccessibilityElement& e, const QString& a) const override
    {
        return m_inner->copyAttribute(e, a);
    }
    std::expected<void, AccessibilityError> setAttribute(const AccessibilityElement& e, const QString& a,
                                                         const AccessibilityValue& v) override
    {
        return m_inner->setAttribute(e, a, v);
    }
    std::expected<QStringList, AccessibilityError> actionNames(const AccessibilityElement& e) const override
    {
        return m_inner->actionNames(e);
    }
    std::expected<void, AccessibilityError> performAction(const AccessibilityElement& e, const QString& action) override
    {
        return m_inner->performAction(e, action);
    }
    std::expected<void, AccessibilityError> setMessagingTimeout(const AccessibilityElement& e, Duration t) override
    {
        return m_inner->setMessagingTimeout(e, t);
    }
    std::optional<std::expected<quint32, AccessibilityError>> windowNumber(const AccessibilityElement& w) const override
    {
        return m_inner->windowNumber(w);
    }
    std::optional<AccessibilityElement> remoteWindowElement(qint32 pid, quint32 n, Duration b) const override
    {
        return m_inner->remoteWindowElement(pid, n, b);
    }
    std::expected<std::unique_ptr<quaymark::platform::AccessibilityObserver>, AccessibilityError> createObserver(qint32 pid) override
    {
        return m_inner->createObserver(pid);
    }
    std::expected<AccessibilityElement, AccessibilityError> elementAtPosition(const AccessibilityElement& application,
                                                                             QPointF point) const override
    {
        return m_inner->elementAtPosition(application, point);
    }
    bool hasRemoteTokenElements() const override { return m_inner->hasRemoteTokenElements(); }
    std::optional<AccessibilityElement> elementForRemoteToken(const QByteArray& token) const override
    {
        return m_inner->elementForRemoteToken(token);
    }
    std::optional<QString> elementIdentity(const AccessibilityElement& element) const override
    {
        return m_inner->elementIdentity(element);
    }
    std::optional<quint64> answerGeneration() const override { return m_inner->answerGeneration(); }
    std::shared_ptr<void> beginReadPass() const override { return m_inner->beginReadPass(); }
    std::shared_ptr<const quaymark::platform::AccessibilityPassSeed> readPassSeed(qint32 pid) const override
    {
        return m_inner->readPassSeed(pid);
    }
    std::shared_ptr<void> beginSeededReadPass(const std::shared_ptr<const quaymark::platform::AccessibilityPassSeed>& seed) const override
    {
        return m_inner->beginSeededReadPass(seed);
    }
    std::optional<quint64> applicationSilences(qint32 pid) const override { return m_inner->applicationSilences(pid); }
    bool listsNoTree(qint32 pid) const override { return m_inner->listsNoTree(pid); }

protected:
    quaymark::platform::Accessibility& inner() const { return *m_inner; }

private:
    std::shared_ptr<quaymark::platform::Accessibility> m_inner;
};
