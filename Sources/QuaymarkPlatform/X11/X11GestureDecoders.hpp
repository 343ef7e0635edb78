#pragma once

#include "Platform/Workspace/Multitouch.hpp"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace quaymark::platform {

// A touchpad gesture event of XInput 2.4 as the server sends it.
struct X11GestureEvent {
    enum class Kind { PinchBegin, PinchUpdate, PinchEnd, SwipeBegin, SwipeUpdate, SwipeEnd };
    Kind kind = Kind::PinchBegin;
    quint16 sourceDevice = 0; // the touchpad (slave device) that made it
    quint32 fingers = 0;
    double scale = 1;         // pinches: the distance between the fingers against the start's
    bool cancelled = false;   // an end that undoes the gesture

    bool isPinch() const { return kind == Kind::PinchBegin || kind == Kind::PinchUpdate || kind == Kind::PinchEnd; }
    bool isEnd() const { return kind == Kind::PinchEnd || kind == Kind::SwipeEnd; }
};

// The wire bytes of one XInput generic event (32 bytes and the length field's words); nothing
// when they are not a whole gesture event of the extension with this major opcode.
std::optional<X11GestureEvent> decodeX11GestureEvent(QByteArrayView wire, quint8 extensionOpcode);

// The devices that send touchpad gestures (slave pointers with a gesture class), from the wire
// bytes of an XIQueryDevice reply; a reply cut short answers the devices read before the cut.
QList<quint16> decodeX11GestureDevices(QByteArrayView reply);

// The gesture as a trackpad frame: a pinch places its fingers on a circle whose radius follows
// the pinch's scale (so the frame's radius ratio is the scale), a swipe keeps them at the start
// radius, and an end lifts every finger.
MultitouchFrame contactFrameOfX11Gesture(const X11GestureEvent& event);

// The XInput version a server answered, in the words of the log and the About page.
struct X11GestureSupport {
    bool offered = false;
    QString note;
    // extension: whether the server has XInput at all; version: what it answered, if it did.
    static X11GestureSupport of(bool extension, std::optional<std::pair<int, int>> version);
};

} // namespace quaymark::platform
