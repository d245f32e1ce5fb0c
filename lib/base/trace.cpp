// Trace lines and the internal-error exit.
#include "base/base.h"

#include <cstdarg>
#include <cstdlib>

// Without a debug stream nothing is traced, not even TRACE_ALWAYS; vtrace asks here first, so it
// never writes to a null stream.
bool tracing(uint32_t feature)
{
    if (base_cfg.debug_stream == nullptr)
        return false;
    return feature == TRACE_ALWAYS || (base_cfg.debug_mask & feature) != 0;
}

void vtrace(uint32_t feature, const char* format, ...)
{
    if (!tracing(feature))
        return;
    va_list args;
    va_start(args, format);
    vfprintf(base_cfg.debug_stream, format, args);
    va_end(args);
    fputc('\n', base_cfg.debug_stream);
    // Flushing after each line keeps the trace complete up to a crash.
    fflush(base_cfg.debug_stream);
}

void ixerr(const char* where, const char* what)
{
    fprintf(stderr, "%s: ixerr: %s\n", where ? where : "", what ? what : "");
    fflush(nullptr);
    exit(IXERR_EXIT);
}
