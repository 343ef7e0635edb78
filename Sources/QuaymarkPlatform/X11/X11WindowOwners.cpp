#include "X11/X11WindowOwners.hpp"

#include "X11/X11Properties.hpp"

#include <xcb/res.h>

namespace quaymark::platform {

X11WindowOwners::X11WindowOwners(xcb_connection_t* connection) : m_connection(connection)
{
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(m_connection, &xcb_res_id);
    if (!res || !res->present)
        return;
    X11Reply<xcb_res_query_version_reply_t> version(
        xcb_res_query_version_reply(m_connection, xcb_res_query_version(m_connection, 1, 2), nullptr), &std::free);
    m_serverKnowsClientPids = version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
}

QList<qint32> X11WindowOwners::owners(const QList<quint32>& windows, QList<qint32> namedPids,
                                      const std::function<void(int)>& beforeReplies) const
{
    namedPids.resize(windows.size());
    if (!m_serverKnowsClientPids)
        return namedPids;
    QList<std::pair<qsizetype, xcb_res_query_client_ids_cookie_t>> queries;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (namedPids.at(i) > 0)
            continue;
        const xcb_res_client_id_spec_t spec{windows.at(i), XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        queries.append({i, xcb_res_query_client_ids(m_connection, 1, &spec)});
    }
    if (queries.isEmpty())
        return namedPids;
    if (beforeReplies)
        beforeReplies(int(queries.size()));
    for (const auto& [index, cookie] : std::as_const(queries)) {
        X11Reply<xcb_res_query_client_ids_reply_t> answer(xcb_res_query_client_ids_reply(m_connection, cookie, nullptr), &std::free);
        if (!answer)
            continue;
        // The client id values follow the reply's header.
        const QByteArrayView values(reinterpret_cast<const char*>(answer.get() + 1), qsizetype(answer->length) * 4);
        namedPids[index] = x11_properties::clientProcessId(values, answer->num_ids).value_or(0);
    }
    return namedPids;
}

QList<qint32> X11WindowOwners::readOwners(const QList<quint32>& windows, quint32 pidAtom,
                                          const std::function<void(int)>& beforeReplies) const
{
    QList<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (const quint32 window : windows)
        cookies.append(xcb_get_property(m_connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1));
    if (beforeReplies)
        beforeReplies(int(cookies.size()));
    QList<qint32> named;
    named.reserve(windows.size());
    for (const xcb_get_property_cookie_t cookie : std::as_const(cookies))
        named.append(x11_properties::processId(x11PropertyValue(x11TakeProperty(m_connection, cookie).get())).value_or(0));
    return owners(windows, std::move(named), beforeReplies);
}

} // namespace quaymark::platform
