// Signals: the handlers only record what arrived; the work they start (the
// interrupt menu, ending a background run) runs at safe points of the main
// loops, which call poll_signals().
#pragma once

namespace vorn {

// Installs the handlers of the run: background mode when SIGINT was already
// ignored (started in the background, or -zBG).
void install_signal_handlers();

// Runs the pending signal work; may end the run.
void poll_signals();

}  // namespace vorn
