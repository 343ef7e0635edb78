#pragma once

#include <QJsonValue>
#include <QString>

#include <expected>

namespace quaymark::platform {

// What a simulated application does when one of its elements or menu commands is pressed (or a
// menu command's key equivalent is posted to it), beyond taking the press.
struct SimulatedPressEffect {
    enum class Kind {
        None,
        Reveal,     // shows the hidden element with the identifier target (a sidebar opens)
        AddRow,     // a new selected row with the text goes into the element with the identifier target
        OpenWindow, // a new window titled text opens in front
        OpenTab,    // a browser opens the page at target (titled text) as a new tab of its front window
    };
    Kind kind = Kind::None;
    QString target;
    QString text;

    bool operator==(const SimulatedPressEffect&) const = default;

    // The fixture form: {"reveal": "<identifier>"}, {"addRow": "<identifier>", "text": "<row text>"}
    // {"openWindow": "<title>"} or {"openTab": "<address>", "text": "<page title>"} (text optional). The error is the problem, for the fixture's message.
    static std::expected<SimulatedPressEffect, QString> fromJson(const QJsonValue& value);
};

} // namespace quaymark::platform
