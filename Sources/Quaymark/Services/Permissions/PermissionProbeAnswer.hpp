#pragma once

#include "Services/Permissions/TCCPermissionStatus.hpp"

#include <QByteArray>
#include <QString>

#include <functional>

namespace quaymark {

// What a self-probe child answers: text on standard output and an exit status.
struct PermissionProbeAnswer {
    QByteArray standardOutput; // written in one write, no line end
    int exitStatus = 0;
    bool operator==(const PermissionProbeAnswer&) const = default;
};

using PermissionStatusReader = std::function<TCCPermissionStatus()>;
using AutomationStatusReader = std::function<TCCPermissionStatus(const QString& targetBundleIdentifier)>;

// The parent's strict reading of a child's answer.
namespace PermissionProbeAnswers {
// Longest text a child writes ("allowed", "denied", "unknown").
inline constexpr qsizetype maximumTextLength = 7;
// Exactly "allowed" or "denied"; anything else (a line end, white space, other words) unknown.
TCCPermissionStatus statusFromText(const QByteArray& standardOutput);
// A child that exited with 0 allowed, 1 denied, 3 not determined; every other ending unknown.
TCCPermissionStatus statusFromExit(bool exited, int exitStatus);
} // namespace PermissionProbeAnswers

} // namespace quaymark
