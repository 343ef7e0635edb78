#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Accessibility/AccessibilityRemoteToken.hpp"

#include <QHash>
#include <QList>

#include <optional>

namespace quaymark::fake_remote_accessibility {

using platform::AccessibilityElement;
using platform::AccessibilityError;
using platform::AccessibilityValue;

// Accessibility whose only elements are the ones remote tokens name: per process, element
// identifiers with their attributes. Counts the probes and can advance a clock on each.
class FakeRemoteAccessibility final : public platform::Accessibility {
public:
    bool supportsTokens = true;
    bool hasPrivateWindowNumbers = false;
    ManualClock* clock = nullptr;
    Duration costPerProbe{0};
    mutable QList<quint64> probed;
    mutable QHash<quint64, Duration> timeouts; // by element identifier

    // A standard window at the element identifier, with its window number as "AXWindowNumber".
    void addWindow(qint32 pid, quint64 elementID, quint32 number, QString subrole = QStringLiteral("AXStandardWindow"))
    {
        QHash<QString, AccessibilityValue> a;
        a.insert(QStringLiteral("AXRole"), QStringLiteral("AXWindow"));
        a.insert(QStringLiteral("AXSubrole"), subrole);
        a.insert(QStringLiteral("AXWindowNumber"), number);
        a.insert(QStringLiteral("AXTitle"), QStringLiteral("Window %1").arg(number));
        a.insert(QStringLiteral("AXPosition"), QPointF(10, 20));
        a.insert(QStringLiteral("AXSize"), QSizeF(640, 480));
        a.insert(QStringLiteral("AXMinimized"), false);
        a.insert(QStringLiteral("AXFullScreen"), false);
        elements[key(pid, elementID)] = a;
    }
    QHash<QString, AccessibilityValue>& attributesOf(qint32 pid, quint64 elementID) { return elements[key(pid, elementID)]; }

    bool hasRemoteTokenElements() const override { return supportsTokens; }
    std::optional<AccessibilityElement> elementForRemoteToken(const QByteArray& token) const override
    {
        const auto parts = platform::AccessibilityRemoteToken::parse(token);
        if (!parts)
            return std::nullopt;
        probed.append(parts->elementID);
        if (clock)
            clock->advance(costPerProbe);
        if (!elements.contains(key(parts->pid, parts->elementID)))
            return std::nullopt;
        return AccessibilityElement{key(parts->pid, parts->elementID), parts->pid};
    }

    bool isProcessTrusted() const override { return true; }
    bool promptForTrust() override { return true; }
    AccessibilityElement applicationElement(qint32 pid) const override { return {0, pid}; }
    std::expected<AccessibilityValue, AccessibilityError> copyAttribute(const AccessibilityElement& element,
                                                                       const QString& attribute) const override
    {
        const auto it = elements.constFind(element.token);
        if (it == elements.cend())
            return std::unexpected(AccessibilityError::InvalidElement);
        if (!it->contains(attribute))
            return std::unexpected(AccessibilityError::AttributeUnsupported);
        return it->value(attribute);
    }
    std::expected<void, AccessibilityError> setAttribute(const AccessibilityElement&, const QString&, const AccessibilityValue&) override
    {
        return std::unexpected(AccessibilityError::Failure);
    }
    std::expected<QStringList, AccessibilityError> actionNames(const AccessibilityElement&) const override { return QStringList(); }
    std::expected<void, AccessibilityError> performAction(const AccessibilityElement&, const QString&) override
    {
        return std::unexpected(AccessibilityError::Failure);
    }
    std::expected<void, AccessibilityError> setMessagingTimeout(const AccessibilityElement& element, Duration timeout) override
    {
        timeouts.insert((element.token & 0xFFFFFFFFULL) - 1, timeout);
        return {};
    }
    std::optional<std::expected<quint32, AccessibilityError>> windowNumber(const AccessibilityElement& element) const override
    {
        if (!hasPrivateWindowNumbers)
            return std::nullopt;
        const auto it = privateNumbers.constFind(element.token);
        if (it == privateNumbers.cend())
            return std::expected<quint32, AccessibilityError>(std::unexpected(AccessibilityError::Failure));
        return std::expected<quint32, AccessibilityError>(*it);
    }
    std::optional<AccessibilityElement> remoteWindowElement(qint32, quint32, Duration) const override { return std::nullopt; }
    std::expected<std::unique_ptr<platform::AccessibilityObserver>, AccessibilityError> createObserver(qint32) override
    {
        return std::unexpected(AccessibilityError::Failure);
    }

    void setPrivateNumber(qint32 pid, quint64 elementID, quint32 number) { privateNumbers.insert(key(pid, elementID), number); }

    static quint64 key(qint32 pid, quint64 elementID) { return (quint64(quint32(pid)) << 32) | (elementID + 1); }

private:
    QHash<quint64, QHash<QString, AccessibilityValue>> elements;
    QHash<quint64, quint32> privateNumbers;
};

} // namespace quaymark::fake_remote_accessibility
