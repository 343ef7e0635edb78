#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark::platform {

// One contact of a trackpad frame, in the surface's normalised coordinates: x and y run from 0 to
// 1 across the surface, y = 1 at the top edge.
struct MultitouchContact {
    qint32 identifier = 0; // stable while the contact touches
    qint32 state = 0;      // 0, 3 and 6 mean the contact is ending
    float x = 0;
    float y = 0;
    float size = 0;

    static bool isEndingState(qint32 state) { return state == 0 || state == 3 || state == 6; }
    bool operator==(const MultitouchContact&) const = default;
};

// What a device reports for one frame: the finger count, and the contact records when the device
// handed any (none is a frame without records, which is not the same as zero fingers).
struct MultitouchFrame {
    qint32 fingerCount = 0;
    std::optional<QList<MultitouchContact>> touches;
    bool operator==(const MultitouchFrame&) const = default;
};

// A device of the device list; 0 is an empty slot of the list and names no device.
using MultitouchDevice = quintptr;

// Called on the device's own thread for every frame.
using ContactFrameCallback = std::function<void(const MultitouchFrame&)>;

// The loaded trackpad framework. Released, it unloads the framework.
class MultitouchBridge {
public:
    virtual ~MultitouchBridge() = default;

    // The devices now attached (empty slots included); none when the framework has no list.
    virtual std::optional<QList<MultitouchDevice>> createList() = 0;
    virtual void registerCallback(MultitouchDevice device, ContactFrameCallback callback) = 0;
    virtual void unregisterCallback(MultitouchDevice device) = 0;
    virtual void startDevice(MultitouchDevice device) = 0;
    virtual void stopDevice(MultitouchDevice device) = 0;
};

// Raw trackpad contacts.
class Multitouch {
public:
    virtual ~Multitouch() = default;

    // The framework with all its functions, or nullptr when it cannot be loaded.
    virtual std::shared_ptr<MultitouchBridge> load() = 0;
    // Whether its frames carry where each finger touches (a tap at the top centre can be told).
    virtual bool reportsContactPositions() const { return true; }
};

} // namespace quaymark::platform
