// A client window for the X11 desktop tests: one top-level window with the class, title, colour,
// desktop and desktop-file hint it is told, its own pid in _NET_WM_PID (unless --pid no; --pid N names another
// process), a window type (--type dialog: _NET_WM_WINDOW_TYPE_DIALOG), a minimum size (--min-size WxH), size
// steps over a base size of 0 × 0 as a terminal has them (--size-steps WxH) and
// _NET_WM_STATE_SKIP_TASKBAR (--skip-taskbar yes) when asked. --icon-pixmap WxH: an icon
// only in WM_HINTS, a pixmap of the screen's depth in the colour with a mask that hides its right
// half. --hostile yes: every property a desktop reads set to a value that lies about itself; its
// _NET_WM_ICON claims 4294967295 × 2147483649 pixels (a product past 2^63; openbox, which reads
// sides as signed, stops at 4294967295 × 4294967295), other sides with --icon-sides WxH.
// Prints the window id once managed, then "key <keysym> <modifier state>" for each key pressed in it;
// ends when the window manager asks it to close the window or the server goes.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>
#include <poll.h>
#include <unistd.h>

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

void setString(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, const std::string& value)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8, uint32_t(value.size()), value.data());
}

void setWords(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
              std::initializer_list<uint32_t> words)
{
    const std::vector<uint32_t> values(words);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 32, uint32_t(values.size()), values.data());
}

// WM_HINTS with an icon pixmap of the screen's depth filled with the colour, and a mask over its left half.
void setIconPixmap(xcb_connection_t* connection, xcb_screen_t* screen, xcb_window_t window, int width, int height, uint32_t colour)
{
    const xcb_pixmap_t icon = xcb_generate_id(connection);
    xcb_create_pixmap(connection, screen->root_depth, icon, window, uint16_t(width), uint16_t(height));
    const xcb_gcontext_t paint = xcb_generate_id(connection);
    xcb_create_gc(connection, paint, icon, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t whole{0, 0, uint16_t(width), uint16_t(height)};
    xcb_poly_fill_rectangle(connection, icon, paint, 1, &whole);
    const xcb_pixmap_t mask = xcb_generate_id(connection);
    xcb_create_pixmap(connection, 1, mask, window, uint16_t(width), uint16_t(height));
    const xcb_gcontext_t bits = xcb_generate_id(connection);
    uint32_t off = 0;
    xcb_create_gc(connection, bits, mask, XCB_GC_FOREGROUND, &off);
    xcb_poly_fill_rectangle(connection, mask, bits, 1, &whole);
    const uint32_t on = 1;
    xcb_change_gc(connection, bits, XCB_GC_FOREGROUND, &on);
    const xcb_rectangle_t left{0, 0, uint16_t(width / 2), uint16_t(height)};
    xcb_poly_fill_rectangle(connection, mask, bits, 1, &left);
    // flags (IconPixmapHint | IconMaskHint), input, initial state, icon pixmap, icon window, x, y, mask, group
    setWords(connection, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, {(1u << 2) | (1u << 5), 0, 0, icon, 0, 0, 0, mask, 0});
}

// Each property a desktop reads of a window, lying: sizes past the value, wrong formats, odd
// lengths, values that read as negative, bytes that are no text of their type.
void setHostileProperties(xcb_connection_t* connection, xcb_screen_t* screen, xcb_window_t window, uint32_t iconWidth,
                          uint32_t iconHeight)
{
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    setWords(connection, window, internAtom(connection, "_NET_WM_ICON"), XCB_ATOM_CARDINAL,
             {iconWidth, iconHeight, 0xFF0000FFu, 0xFF00FF00u, 0x00010000u, 0x00010000u, 7u});
    setString(connection, window, internAtom(connection, "_NET_WM_NAME"), utf8, std::string("\xff\xfeHostile \xc3", 11));
    setString(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, std::string("Caf\xe9\0tail", 9));
    setWords(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, {0x74736f68u, 0x656cu});
    setWords(connection, window, internAtom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL, {0xFFFFFFFFu});
    // An icon pixmap that is the root window (larger than any icon) and a mask that is nothing.
    setWords(connection, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
             {0xFFFFFFFFu, 1, 1, screen->root, 0xFFFFFFFFu, 0x80000000u, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFFu});
    setString(connection, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, "x");
    const uint16_t states[] = {0xFFFF, 1, 2};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, internAtom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 16, 3,
                        states);
    setString(connection, window, internAtom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, "abcde");
    setWords(connection, window, internAtom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, {0xFFFFFFFFu, 0x80000000u, 7u});
    setWords(connection, window, internAtom(connection, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, {0x7FFFFFFFu, 3u});
    setString(connection, window, internAtom(connection, "_GTK_APPLICATION_ID"), utf8, std::string(300, '\0') + "\xc0\x80");
    setWords(connection, window, internAtom(connection, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, {0xFFFFFFFFu, 0xFFFFFFFFu});
}

} // namespace

int main(int argc, char* argv[])
{
    std::string instance = "testclient";
    std::string className = "TestClient";
    std::string title = "Test client";
    std::string hint;
    uint32_t colour = 0x3366cc;
    long desktop = -2; // none asked
    int x = 40, y = 40, width = 200, height = 150;
    bool namesPid = true; // --pid no: no _NET_WM_PID, as some older toolkits
    uint32_t pid = uint32_t(getpid());
    bool skipTaskbar = false;
    std::string windowType;
    int minimumWidth = 0, minimumHeight = 0;
    int stepWidth = 0, stepHeight = 0;
    int iconWidth = 0, iconHeight = 0;
    bool hostile = false;
    unsigned long hostileIconWidth = 0xFFFFFFFFu, hostileIconHeight = 0x80000001u;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--instance") instance = value;
        else if (option == "--class") className = value;
        else if (option == "--title") title = value;
        else if (option == "--hint") hint = value;
        else if (option == "--colour") colour = uint32_t(std::strtoul(value, nullptr, 16));
        else if (option == "--desktop") desktop = std::strtol(value, nullptr, 10);
        else if (option == "--geometry") std::sscanf(value, "%dx%d+%d+%d", &width, &height, &x, &y);
        else if (option == "--pid") {
            namesPid = std::string(value) != "no";
            if (namesPid && std::string(value) != "yes")
                pid = uint32_t(std::strtoul(value, nullptr, 10));
        }
        else if (option == "--skip-taskbar") skipTaskbar = std::string(value) == "yes";
        else if (option == "--type") windowType = value;
        else if (option == "--min-size") std::sscanf(value, "%dx%d", &minimumWidth, &minimumHeight);
        else if (option == "--size-steps") std::sscanf(value, "%dx%d", &stepWidth, &stepHeight);
        else if (option == "--icon-pixmap") std::sscanf(value, "%dx%d", &iconWidth, &iconHeight);
        else if (option == "--hostile") hostile = std::string(value) == "yes";
        else if (option == "--icon-sides") std::sscanf(value, "%lux%lu", &hostileIconWidth, &hostileIconHeight);
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {colour, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(x), int16_t(y), uint16_t(width),
                      uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const std::string wmClass = instance + '\0' + className + '\0';
    setString(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
    setString(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    setString(connection, window, internAtom(connection, "_NET_WM_NAME"), utf8, title);
    if (!hint.empty())
        setString(connection, window, internAtom(connection, "_GTK_APPLICATION_ID"), utf8, hint);
    if (skipTaskbar) {
        const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, internAtom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1,
                            &state);
    }
    if (namesPid)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, internAtom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                            1, &pid);
    if (desktop != -2) {
        const uint32_t value = desktop < 0 ? 0xFFFFFFFFu : uint32_t(desktop);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, internAtom(connection, "_NET_WM_DESKTOP"),
                            XCB_ATOM_CARDINAL, 32, 1, &value);
    }
    if (!windowType.empty()) {
        std::string name = "_NET_WM_WINDOW_TYPE_";
        for (const char c : windowType)
            name += char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        const xcb_atom_t type = internAtom(connection, name.c_str());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, internAtom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                            32, 1, &type);
    }
    if (minimumWidth > 0 || minimumHeight > 0 || stepWidth > 0 || stepHeight > 0) {
        // WM_NORMAL_HINTS: flags (PMinSize, PResizeInc, PBaseSize), then x, y, width, height, min
        // width, min height, max width, max height, width step, height step, ..., base width, base height.
        uint32_t hints[18] = {};
        if (minimumWidth > 0 || minimumHeight > 0)
            hints[0] |= 1u << 4;
        hints[5] = uint32_t(minimumWidth);
        hints[6] = uint32_t(minimumHeight);
        if (stepWidth > 0 && stepHeight > 0) {
            hints[0] |= (1u << 6) | (1u << 8);
            hints[9] = uint32_t(stepWidth);
            hints[10] = uint32_t(stepHeight);
        }
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
    }
    if (iconWidth > 0 && iconHeight > 0)
        setIconPixmap(connection, screen, window, iconWidth, iconHeight, colour);
    if (hostile)
        setHostileProperties(connection, screen, window, uint32_t(hostileIconWidth), uint32_t(hostileIconHeight));
    const xcb_atom_t protocols = internAtom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = internAtom(connection, "WM_DELETE_WINDOW");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    bool announced = false;
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection))
                break;
            // A window manager that is still starting drops map requests: ask again.
            if (poll(&descriptor, 1, 2000) == 0 && !announced) {
                xcb_map_window(connection, window);
                xcb_flush(connection);
            }
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        // Mapped, or taken by the window manager (a window for another desktop stays unmapped).
        if ((type == XCB_MAP_NOTIFY || type == XCB_REPARENT_NOTIFY) && !announced) {
            std::printf("%u\n", window);
            std::fflush(stdout);
            announced = true;
        } else if (type == XCB_KEY_PRESS) {
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            std::printf("key %u %u\n", unsigned(xcb_key_symbols_get_keysym(symbols, key->detail, 0)), unsigned(key->state));
            std::fflush(stdout);
        } else if (type == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == protocols && message->data.data32[0] == deleteWindow) {
                std::free(event);
                break;
            }
        }
        std::free(event);
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(connection);
    return 0;
}
