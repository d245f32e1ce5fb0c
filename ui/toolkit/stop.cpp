// The toolkit's error stop.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/base.h"
#include "toolkit/messages.h"

void k_stop(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    // Flushes every open output stream before exit starts running its handlers and static
    // destructors.
    fflush(nullptr);
    exit(IXERR_EXIT);
}
