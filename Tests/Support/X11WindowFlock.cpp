// Two small tools for measuring a desktop panel against many windows, on one X connection each.
//
//   flock --count N [--class C] [--instance I] [--geometry WxH+X+Y]
//     Maps N top-level windows of one class from this one process (its pid in _NET_WM_PID, a
//     title "C N" each, a fixed position the window manager keeps), prints "ready" once the window
//     manager took them all, then reads commands from standard input, one a line:
//       title K TEXT   gives window K (0-based) the title TEXT
//       unmap K / map K
//     and ends at the end of its input or when the server goes.
//
//   watch --area X,Y,W,H [--area ...] [--interval-ms 4] [--timeout-ms 5000] [--title-of WINDOW]
//     Reads the screen's pixels in each area every few milliseconds. When the root's
//     _NET_CLIENT_LIST changes (or, with --title-of, that window's _NET_WM_NAME), prints for each
//     area the milliseconds from that change to the first read whose pixels differ from the read
//     before it ("area I MS", or "area I none" when nothing changed before the time-out), then ends.
//     Prints "watching" once it reads.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include <poll.h>
#include <unistd.h>

namespace {

xcb_atom_t flockAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

void flockSetTitle(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t netName, xcb_atom_t utf8, const std::string& title)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(title.size()),
                        title.data());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, netName, utf8, 8, uint32_t(title.size()), title.data());
}

int runFlock(int argc, char* argv[])
{
    long count = 1;
    std::string className = "Flock";
    std::string instance = "flock";
    int x = 1700, y = 40, width = 120, height = 90;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--count") count = std::strtol(value, nullptr, 10);
        else if (option == "--class") className = value;
        else if (option == "--instance") instance = value;
        else if (option == "--geometry") std::sscanf(value, "%dx%d+%d+%d", &width, &height, &x, &y);
    }
    if (count < 1 || count > 4000)
        return 2;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t utf8 = flockAtom(connection, "UTF8_STRING");
    const xcb_atom_t netName = flockAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t netPid = flockAtom(connection, "_NET_WM_PID");
    const uint32_t pid = uint32_t(getpid());
    const std::string wmClass = instance + '\0' + className + '\0';
    std::vector<xcb_window_t> windows;
    for (long i = 0; i < count; ++i) {
        const xcb_window_t window = xcb_generate_id(connection);
        const uint32_t values[] = {0x557799u, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(x), int16_t(y), uint16_t(width),
                          uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.data());
        flockSetTitle(connection, window, netName, utf8, className + " " + std::to_string(i));
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, netPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
        // WM_NORMAL_HINTS with USPosition and USSize: the window manager keeps the place asked.
        uint32_t hints[18] = {};
        hints[0] = 1u | 2u;
        hints[1] = uint32_t(x);
        hints[2] = uint32_t(y);
        hints[3] = uint32_t(width);
        hints[4] = uint32_t(height);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        xcb_map_window(connection, window);
        windows.push_back(window);
    }
    xcb_flush(connection);
    long mapped = 0;
    bool announced = false;
    pollfd descriptors[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {0, POLLIN, 0}};
    std::string pending;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
                ++mapped;
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            break;
        if (!announced && mapped >= count) {
            std::printf("ready\n");
            std::fflush(stdout);
            announced = true;
        }
        if (poll(descriptors, 2, -1) < 0)
            break;
        if (descriptors[1].revents & (POLLIN | POLLHUP)) {
            char buffer[4096];
            const ssize_t got = read(0, buffer, sizeof buffer);
            if (got <= 0)
                break;
            pending.append(buffer, size_t(got));
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
                const std::string line = pending.substr(0, end);
                char verb[16] = {};
                long index = -1;
                int consumed = 0;
                if (std::sscanf(line.c_str(), "%15s %ld %n", verb, &index, &consumed) < 2 || index < 0 || index >= count)
                    continue;
                const xcb_window_t window = windows[size_t(index)];
                if (std::strcmp(verb, "title") == 0)
                    flockSetTitle(connection, window, netName, utf8, line.substr(size_t(consumed)));
                else if (std::strcmp(verb, "unmap") == 0)
                    xcb_unmap_window(connection, window);
                else if (std::strcmp(verb, "map") == 0)
                    xcb_map_window(connection, window);
                xcb_flush(connection);
            }
        }
    }
    xcb_disconnect(connection);
    return 0;
}

struct WatchArea {
    int x = 0, y = 0, width = 0, height = 0;
    uint64_t last = 0;
    long changedAfter = -1;
};

uint64_t areaHash(xcb_connection_t* connection, xcb_window_t root, const WatchArea& area)
{
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(area.x), int16_t(area.y), uint16_t(area.width),
                      uint16_t(area.height), ~0u),
        nullptr);
    if (!reply)
        return 0;
    const uint8_t* data = xcb_get_image_data(reply);
    const int length = xcb_get_image_data_length(reply);
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < length; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    std::free(reply);
    return hash;
}

int runWatch(int argc, char* argv[])
{
    std::vector<WatchArea> areas;
    long intervalMs = 4;
    long timeoutMs = 5000;
    xcb_window_t titled = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--area") {
            WatchArea area;
            if (std::sscanf(value, "%d,%d,%d,%d", &area.x, &area.y, &area.width, &area.height) == 4 && area.width > 0 &&
                area.height > 0)
                areas.push_back(area);
        } else if (option == "--interval-ms") intervalMs = std::strtol(value, nullptr, 10);
        else if (option == "--timeout-ms") timeoutMs = std::strtol(value, nullptr, 10);
        else if (option == "--title-of") titled = xcb_window_t(std::strtoul(value, nullptr, 0));
    }
    if (areas.empty())
        return 2;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t clientList = flockAtom(connection, "_NET_CLIENT_LIST");
    const xcb_atom_t netName = flockAtom(connection, "_NET_WM_NAME");
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, titled ? titled : root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t trigger = titled ? netName : clientList;
    for (WatchArea& area : areas)
        area.last = areaHash(connection, root, area);
    std::printf("watching\n");
    std::fflush(stdout);
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> changedAt;
    const Clock::time_point started = Clock::now();
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && !changedAt &&
                reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == trigger)
                changedAt = Clock::now();
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            return 1;
        const Clock::time_point now = Clock::now();
        bool waiting = false;
        for (WatchArea& area : areas) {
            if (area.changedAfter >= 0)
                continue;
            const uint64_t hash = areaHash(connection, root, area);
            if (changedAt && hash != area.last)
                area.changedAfter = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *changedAt).count());
            area.last = hash;
            waiting = waiting || area.changedAfter < 0;
        }
        if (!waiting)
            break;
        if (std::chrono::duration_cast<std::chrono::milliseconds>(now - (changedAt ? *changedAt : started)).count() > timeoutMs &&
            (changedAt || now - started > std::chrono::milliseconds(timeoutMs * 6)))
            break;
        usleep(useconds_t(intervalMs * 1000));
    }
    for (size_t i = 0; i < areas.size(); ++i) {
        if (areas[i].changedAfter >= 0)
            std::printf("area %zu %ld\n", i, areas[i].changedAfter);
        else
            std::printf("area %zu none\n", i);
    }
    std::fflush(stdout);
    xcb_disconnect(connection);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 2 && std::strcmp(argv[1], "flock") == 0)
        return runFlock(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "watch") == 0)
        return runWatch(argc, argv);
    std::fprintf(stderr, "usage: %s flock --count N ... | watch --area X,Y,W,H ...\n", argv[0]);
    return 2;
}
