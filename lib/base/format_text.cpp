/*
 * Formats printf-style text in two passes, one to measure and one to write, each with its own
 * argument list because vsnprintf uses a list up.
 */
#include <cstdarg>
#include <cstdio>

#include "base/strutil.h"

std::string format_text(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (length > 0) {
        // One byte more than the text, for the NUL that vsnprintf adds; it is cut off again below.
        out.resize(static_cast<size_t>(length) + 1);
        vsnprintf(&out[0], out.size(), format, again);
        out.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return out;
}
