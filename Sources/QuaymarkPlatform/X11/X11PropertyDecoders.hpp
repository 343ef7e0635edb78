#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace quaymark::platform {

// A property of a window as the server hands it over: its type (an atom), its format (8, 16 or 32
// bits an element; 0 when unset or of another type than asked for), its length in elements and the
// bytes its reply holds. Any client may have written it: nothing in it is trusted.
struct X11PropertyValue {
    quint32 type = 0;
    quint8 format = 0;
    quint32 length = 0;
    QByteArrayView bytes;
};

// The encodings of text a property may name that the server interns on demand (STRING is predefined).
struct X11TextTypes {
    quint32 utf8String = 0;
    quint32 compoundText = 0;
};

// WM_CLASS: the instance and the class of a window.
struct X11WindowClassNames {
    QString instanceName;
    QString className;
    bool operator==(const X11WindowClassNames&) const = default;
};

// _NET_FRAME_EXTENTS: the window manager's frame around a window, in pixels.
struct X11FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    bool operator==(const X11FrameExtents&) const = default;
};

// The icon of WM_HINTS: a pixmap and a depth-1 mask of the client's (0: none).
struct X11IconHints {
    quint32 pixmap = 0;
    quint32 mask = 0;
    bool operator==(const X11IconHints&) const = default;
};

// How the server lays out the bytes of a GetImage reply in Z format for one depth (from its setup).
struct X11ImageLayout {
    int width = 0;
    int height = 0;
    int depth = 0;        // 1, 24 and 32 are read
    int bitsPerPixel = 0; // 1 for depth 1, 32 for 24 and 32
    int scanlinePad = 0;  // the bits each row is padded to: 8, 16 or 32
    bool leastSignificantByteFirst = true;
    bool leastSignificantBitFirst = true; // of depth-1 rows
};

// Pure decoders of those bytes: each checks the format, the declared length against the bytes held
// (in 64-bit arithmetic) and its element counts against a bound before it reads, and refuses
// (nullopt) what does not hold.
namespace x11_properties {

// Text is shown up to this many bytes; an identifier or a class longer than this is refused.
inline constexpr qsizetype maximumTextBytes = 4096;
inline constexpr qsizetype maximumIdentifierBytes = 1024;
// _NET_WM_ICON pictures are taken up to this side; a WM_HINTS pixmap up to a smaller one (its
// pixels are asked of the server).
inline constexpr int maximumIconSide = 1024;
inline constexpr int maximumPixmapIconSide = 256;
// _NET_NUMBER_OF_DESKTOPS is believed up to this many.
inline constexpr quint32 maximumDesktops = 256;
// A frame extent larger than this is no frame.
inline constexpr quint32 maximumFrameExtent = 4096;

// The value bytes a decoder may read: format / 8 × length of them, when the format is the one
// asked for and the reply holds them all.
std::optional<QByteArrayView> declaredBytes(const X11PropertyValue& value, int format);

// 32-bit values (window lists, atom lists), at most `maximum` of them.
std::optional<QList<quint32>> words(const X11PropertyValue& value, qsizetype maximum);
// The first 32-bit value (a window, an atom, a cardinal).
std::optional<quint32> word(const X11PropertyValue& value);
// _NET_WM_PID: a process id, 1 up to the largest qint32.
std::optional<qint32> processId(const X11PropertyValue& value);
// _NET_WM_DESKTOP: a desktop index, -1 for every desktop (0xFFFFFFFF); indices past qint32 are refused.
std::optional<qint64> desktop(const X11PropertyValue& value);
// _NET_NUMBER_OF_DESKTOPS: 1 up to maximumDesktops.
std::optional<int> numberOfDesktops(const X11PropertyValue& value);
// _NET_CURRENT_DESKTOP: an index below maximumDesktops.
std::optional<int> currentDesktop(const X11PropertyValue& value);
// WM_TRANSIENT_FOR: the window a dialog belongs to (not 0).
std::optional<quint32> transientFor(const X11PropertyValue& value);
// _NET_FRAME_EXTENTS: left, right, top, bottom, each up to maximumFrameExtent.
std::optional<X11FrameExtents> frameExtents(const X11PropertyValue& value);
// WM_NAME, _NET_WM_NAME: text for display, by the property's type: STRING as Latin-1, UTF8_STRING
// as UTF-8 (a byte that is none shown as U+FFFD), COMPOUND_TEXT in its Latin-1 and UTF-8 sets
// (characters of other sets shown as U+FFFD). Ends at the first NUL; cut at maximumTextBytes.
std::optional<QString> text(const X11PropertyValue& value, const X11TextTypes& types);
// A window's title: its _NET_WM_NAME where that reads as text, else its WM_NAME.
QString windowTitle(const X11PropertyValue& netName, const X11PropertyValue& name, const X11TextTypes& types);
// _GTK_APPLICATION_ID, _KDE_NET_WM_DESKTOP_FILE: valid UTF-8 without NULs (one at the end is
// allowed), at most maximumIdentifierBytes.
std::optional<QString> identifier(const X11PropertyValue& value);
// WM_CLASS: the instance and the class, each up to its NUL, at most maximumIdentifierBytes. They
// are matched against desktop entries: valid UTF-8 reads as UTF-8, anything else as Latin-1
// (ICCCM's STRING), so no byte is lost.
std::optional<X11WindowClassNames> windowClass(const X11PropertyValue& value);
// WM_HINTS: the icon pixmap and mask it names (8 or more words; its flags say which are set).
std::optional<X11IconHints> iconHints(const X11PropertyValue& value);
// _NET_WM_ICON: the largest picture up to `wantedSide`, else the smallest above it. A picture
// past maximumIconSide or past the property's end ends the list.
std::optional<QImage> icon(const X11PropertyValue& value, int wantedSide);

// The process id of an X-Resource QueryClientIds reply: `count` client id values in `ids` (the
// bytes after the reply's header); the first whose mask names a local client's pid.
std::optional<qint32> clientProcessId(QByteArrayView ids, quint32 count);

// The pixels of a GetImage reply in Z format: depth 1 as black on white, depth 24 and 32 as
// TrueColor (8 bits a channel; depth 24 opaque). Sides from 1 to maximumPixmapIconSide.
std::optional<QImage> pixmapImage(QByteArrayView data, const X11ImageLayout& layout);
// The image with the pixels the depth-1 mask leaves clear transparent; the image unchanged when
// the mask is of another size or its bytes fall short.
QImage masked(const QImage& image, QByteArrayView mask, const X11ImageLayout& maskLayout);

} // namespace x11_properties

} // namespace quaymark::platform
