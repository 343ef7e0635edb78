#pragma once

#include <QObject>
#include <QString>

namespace quaymark::platform {

// The desktop's prompting request whether this program may send events to another application:
// it may show the desktop's own consent prompt and blocks until it is answered. Any thread but
// the main one (the prompt is answered there).
class AutomationConsent : public QObject {
    Q_OBJECT
public:
    // The platform's result codes.
    static constexpr int noError = 0;
    static constexpr int notPermitted = -1743;
    static constexpr int wouldRequireConsent = -1744;
    static constexpr int applicationNotRunning = -600;

    using QObject::QObject;
    ~AutomationConsent() override = default;

    // noError, notPermitted, wouldRequireConsent or another code.
    virtual int requestAutomation(const QString& targetBundleIdentifier) = 0;
};

} // namespace quaymark::platform
