#include "fontwarmup.h"

#ifdef VARNEL_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontWarmUp::FontWarmUp()
{
#ifdef VARNEL_HAVE_FONTCONFIG
    // FcInit is safe beside another thread's: fontconfig installs one
    // configuration atomically, and a second caller takes it (or, in a race,
    // drops the one it built).
    reader = std::thread([] { FcInit(); });
#endif
}

FontWarmUp::~FontWarmUp()
{
    if (reader.joinable())
        reader.join();
}
