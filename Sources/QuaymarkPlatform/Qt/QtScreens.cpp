#include "Qt/QtScreens.hpp"

#include <QCryptographicHash>
#include <QHash>
#include <QScreen>

namespace quaymark::platform::QtScreens {

quint32 displayID(const QScreen* screen)
{
    if (!screen)
        return 0;
    // The same number the program's own screen list gives the screen.
    const QString key = screen->name() + u'|' + screen->manufacturer() + u'|' + screen->model() + u'|' + screen->serialNumber();
    // Asked at every pointer tick: the digest of each key once (a handful of screens; the bound
    // only guards against a desktop that keeps renaming them).
    static QHash<QString, quint32> known;
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    quint32 id = 0;
    for (int i = 0; i < 4; ++i)
        id = (id << 8) | static_cast<quint8>(digest[i]);
    id = id == 0 ? 1 : id;
    if (known.size() >= 64)
        known.clear();
    known.insert(key, id);
    return id;
}

} // namespace quaymark::platform::QtScreens
