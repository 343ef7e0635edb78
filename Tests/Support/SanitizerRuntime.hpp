#pragma once

#include <QByteArray>

// In a sanitized build, the sanitizer runtime that an unsanitized host program (perl) must preload
// to load a sanitized library: a value for LD_PRELOAD. Empty in other builds.
inline QByteArray sanitizerRuntimePreload()
{
#ifdef QUAYMARK_SANITIZER_RUNTIME
    return QByteArrayLiteral(QUAYMARK_SANITIZER_RUNTIME);
#else
    return {};
#endif
}
