// The event record's route path and its dump.
#include "toolkit/event.h"

#include <cstdio>

#include "toolkit/messages.h"

// The path is a stack: build_rp pushes the target first and its ancestors after it, so pops come
// out from the top down. depth and remaining move together here and in pop_route.
void kevent::push_route(kwidget* w)
{
    if (depth >= ROUTE_MAX)
        return;
    route[depth] = w;
    ++depth;
    ++remaining;
}

kwidget* kevent::pop_route()
{
    if (depth == 0)
        return nullptr;
    // depth counts entries, so it drops before the read: after three pushes it is 3 and the top
    // entry is route[2].
    --depth;
    --remaining;
    return route[depth];
}

void kevent::dump() const
{
    const char* name = nullptr;
    switch (type) {
    case EV_KEY_NF: name = "EV_KEY_NF"; break;
    case EV_GETFOCUS: name = "EV_GETFOCUS"; break;
    case EV_ACTIVATE: name = "EV_ACTIVATE"; break;
    case EV_REFRAME: name = "EV_REFRAME"; break;
    case EV_PAINT: name = "EV_PAINT"; break;
    case EV_KEY: name = "EV_KEY"; break;
    case EV_SPECIAL: name = "EV_SPECIAL"; break;
    case EV_LOSEFOCUS: name = "EV_LOSEFOCUS"; break;
    case EV_BASIS: name = "EV_BASIS"; break;
    }
    // Declared outside the if because name may point into it until the fprintf below.
    char unnamed[32];
    if (name == nullptr) {
        snprintf(unnamed, sizeof unnamed, kmsg::event_unnamed, base());
        name = unnamed;
    }
    fprintf(stderr, kmsg::event_head, name, static_cast<unsigned long>(type));
    fprintf(stderr, kmsg::event_mods, mod0, mod1);
    fputs(kmsg::event_tail, stderr);
}
