#include "Qt/QtScreens.hpp"

#include <QCryptographicHash>
#include <QScreen>

namespace quaymark::platform::QtScreens {

quint32 displayID(const QScreen* screen)
{
    if (!screen)
        return 0;
    // The same number the program's own screen list gives the screen.
    const QByteArray key =
        (screen->name() + u'|' + screen->manufacturer() + u'|' + screen->model() + u'|' + screen->serialNumber()).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    quint32 id = 0;
    for (int i = 0; i < 4; ++i)
        id = (id << 8) | static_cast<quint8>(digest[i]);
    return id == 0 ? 1 : id;
}

} // namespace quaymark::platform::QtScreens
