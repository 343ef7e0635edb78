// Display UUIDs on a real X server (Xvfb): an output's EDID names the display; an output without
// one is named by its connector.
#include "Platform/Workspace/DisplayUUID.hpp"
#include "Support/X11TestDesktop.hpp"
#include "X11/X11DisplayEdids.hpp"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace quaymark::platform {
namespace {

using testing::PrivateX11Desktop;

template <typename T>
using EdidTestReply = std::unique_ptr<T, decltype(&std::free)>;

// The first RandR output's name, after giving it `edid` as its "EDID" property when one is given.
QString firstOutput(const QByteArray& display, const QByteArray& edid)
{
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(c, &xcb_disconnect);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    EdidTestReply<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, screen->root), nullptr), &std::free);
    if (!resources || xcb_randr_get_screen_resources_current_outputs_length(resources.get()) < 1)
        return {};
    const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources.get())[0];
    EdidTestReply<xcb_randr_get_output_info_reply_t> info(
        xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, output, resources->config_timestamp), nullptr), &std::free);
    if (!info)
        return {};
    if (!edid.isEmpty()) {
        EdidTestReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 4, "EDID"), nullptr), &std::free);
        xcb_randr_change_output_property(c, output, atom->atom, XCB_ATOM_INTEGER, 8, XCB_PROP_MODE_REPLACE, uint32_t(edid.size()),
                                         edid.constData());
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip: the change is made
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get())),
                             xcb_randr_get_output_info_name_length(info.get()));
}

TEST(X11DisplayEdidsTest, AMonitorIsNamedByItsEdidElseByItsConnector)
{
    PrivateX11Desktop desktop;
    if (desktop.display().isEmpty())
        GTEST_SKIP() << desktop.skipReason().toStdString();
    const QString connector = firstOutput(desktop.display(), {});
    if (connector.isEmpty())
        GTEST_SKIP() << "the server has no RandR output";
    const auto uuidOf = X11DisplayEdids::uuidFunction(desktop.display());
    Display display;
    display.name = connector;
    EXPECT_FALSE(X11DisplayEdids::edid(desktop.display(), connector));
    EXPECT_EQ(uuidOf(display), DisplayUUID::nameBased(connector.toUtf8()));

    QByteArray edid(128, '\0');
    edid.replace(0, 8, QByteArray::fromHex("00ffffffffffff00"));
    edid[8] = 0x4c;
    edid[12] = 0x2a;
    ASSERT_EQ(firstOutput(desktop.display(), edid), connector);
    EXPECT_EQ(X11DisplayEdids::edid(desktop.display(), connector), edid);
    EXPECT_EQ(uuidOf(display), DisplayUUID::nameBased(edid));
    EXPECT_TRUE(DisplayUUID::isWellFormed(*uuidOf(display)));
    display.name = QStringLiteral("NOT-THERE-1");
    EXPECT_EQ(uuidOf(display), DisplayUUID::nameBased("NOT-THERE-1"));
}

} // namespace
} // namespace quaymark::platform
