/*
 * Includes through a library's macro and one naming its own folder's header.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#define LOW_OWN "low/d.h"
#include LOW_OWN
