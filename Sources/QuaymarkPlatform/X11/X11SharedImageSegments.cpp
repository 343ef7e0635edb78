#include "X11/X11SharedImageSegments.hpp"
#include "X11/X11Properties.hpp"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

namespace quaymark::platform {

namespace {

struct X11SegmentOwner {
    std::shared_ptr<X11SharedImageSegments> segments;
    X11SharedImageSegments::Segment segment;
};

void x11ReturnSegment(void* info)
{
    auto* owner = static_cast<X11SegmentOwner*>(info);
    owner->segments->giveBack(owner->segment);
    delete owner;
}

} // namespace

X11SharedImageSegments::~X11SharedImageSegments()
{
    const std::lock_guard lock(m_lock);
    for (const Segment& segment : std::as_const(m_idle))
        destroy(segment);
    m_idle.clear();
}

X11SharedImageSegments::Taken X11SharedImageSegments::take(std::size_t bytes)
{
    xcb_connection_t* connection = nullptr;
    {
        const std::lock_guard lock(m_lock);
        for (qsizetype i = 0; i < m_idle.size(); ++i) {
            if (m_idle[i].bytes == bytes) {
                ++m_inUse;
                return {m_idle.takeAt(i), false};
            }
        }
        connection = m_connection;
    }
    if (!connection)
        return {};
    const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return {};
    void* address = ::shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        ::shmctl(id, IPC_RMID, nullptr);
        return {};
    }
    const xcb_shm_seg_t server = xcb_generate_id(connection);
    X11Reply<xcb_generic_error_t> error(
        xcb_request_check(connection, xcb_shm_attach_checked(connection, server, std::uint32_t(id), 0)), &std::free);
    // Once both sides are attached (or the server refused), the segment goes with the last detach.
    ::shmctl(id, IPC_RMID, nullptr);
    if (error) {
        ::shmdt(address);
        return {std::nullopt, true};
    }
    const std::lock_guard lock(m_lock);
    ++m_inUse;
    return {Segment{id, static_cast<unsigned char*>(address), server, bytes}, false};
}

QImage X11SharedImageSegments::image(const Segment& segment, int width, int height, qsizetype stride, QImage::Format format)
{
    bool inPlace = false;
    {
        const std::lock_guard lock(m_lock);
        inPlace = m_inUse <= maximumSegmentsInUse;
    }
    if (!inPlace) {
        QImage copy = QImage(segment.address, width, height, stride, format).copy();
        giveBack(segment);
        return copy;
    }
    auto* owner = new X11SegmentOwner{shared_from_this(), segment};
    return QImage(segment.address, width, height, stride, format, &x11ReturnSegment, owner);
}

void X11SharedImageSegments::giveBack(const Segment& segment)
{
    const std::lock_guard lock(m_lock);
    --m_inUse;
    if (!m_connection) {
        destroy(segment);
        return;
    }
    m_idle.append(segment);
    while (m_idle.size() > maximumIdleSegments)
        destroy(m_idle.takeFirst());
}

void X11SharedImageSegments::disconnect()
{
    const std::lock_guard lock(m_lock);
    for (const Segment& segment : std::as_const(m_idle))
        destroy(segment);
    m_idle.clear();
    m_connection = nullptr;
}

int X11SharedImageSegments::idleCount() const
{
    const std::lock_guard lock(m_lock);
    return int(m_idle.size());
}

int X11SharedImageSegments::inUseCount() const
{
    const std::lock_guard lock(m_lock);
    return m_inUse;
}

void X11SharedImageSegments::destroy(const Segment& segment)
{
    if (m_connection) {
        xcb_shm_detach(m_connection, segment.server);
        xcb_flush(m_connection);
    }
    ::shmdt(segment.address);
}

} // namespace quaymark::platform
