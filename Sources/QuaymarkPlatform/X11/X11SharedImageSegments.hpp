#pragma once

#include <QImage>
#include <QList>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>

struct xcb_connection_t;

namespace quaymark::platform {

// MIT-SHM segments that the X server writes pictures into, kept attached on both sides and used
// again for pictures of the same size. A picture handed out lives in its segment (no copy); the
// segment comes back when the last copy of the image goes. Callable from any thread.
class X11SharedImageSegments : public std::enable_shared_from_this<X11SharedImageSegments> {
public:
    // Segments kept for later pictures once their images went.
    static constexpr int maximumIdleSegments = 2;
    // Pictures handed out in their segments at once; past that, a picture is copied out.
    static constexpr int maximumSegmentsInUse = 8;

    struct Segment {
        int id = -1;
        unsigned char* address = nullptr;
        quint32 server = 0; // the server's name for it
        std::size_t bytes = 0;
    };
    struct Taken {
        std::optional<Segment> segment;
        bool refused = false; // the server would not attach one (a client on another machine)
    };

    // The keeper holds the connection open while segments are attached through it.
    explicit X11SharedImageSegments(xcb_connection_t* connection, std::shared_ptr<void> keeper = {})
        : m_keeper(std::move(keeper)), m_connection(connection)
    {
    }
    ~X11SharedImageSegments();
    X11SharedImageSegments(const X11SharedImageSegments&) = delete;
    X11SharedImageSegments& operator=(const X11SharedImageSegments&) = delete;

    // A segment of exactly this size, attached on both sides.
    Taken take(std::size_t bytes);
    // The picture the server wrote into the segment, which goes with the image.
    QImage image(const Segment& segment, int width, int height, qsizetype stride, QImage::Format format);
    // A segment the server was given but that holds no picture.
    void giveBack(const Segment& segment);
    // The connection closes: segments are unmapped here only, the server lets them go with it.
    void disconnect();

    int idleCount() const;
    int inUseCount() const;

private:
    void destroy(const Segment& segment); // with m_lock held

    mutable std::mutex m_lock;
    std::shared_ptr<void> m_keeper;
    xcb_connection_t* m_connection;
    QList<Segment> m_idle;
    int m_inUse = 0;
};

} // namespace quaymark::platform
