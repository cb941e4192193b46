/*
 * Drops a reference; construction counts as one, so creators release too.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/TextureObject.h"

void TextureObject::Release() {
    if (--m_RefCount < 1) {
        delete this;
    }
}
