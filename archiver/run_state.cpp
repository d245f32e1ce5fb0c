/*
 * Holds the run's one settings object and its exit code; both not_available forms flush their
 * message before exiting.
 */
#include "run_state.h"

#include <cstdlib>

#include "messages.h"

namespace vorn {

run_settings g_run;
volatile std::sig_atomic_t g_exit_code = 0;

void not_available(char letter) {
    message(msg::not_in_this_build, letter);
    flush_messages();
    std::exit(1);
}

void not_available(const char* setting) {
    message(msg::setting_not_in_this_build, setting);
    flush_messages();
    std::exit(1);
}

}  // namespace vorn
