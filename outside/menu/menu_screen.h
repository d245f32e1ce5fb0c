// The full-screen menu for attended work: a menu bar whose entries open
// the configuration dialogs of this machine (schedules, resources,
// domains, sequences, notifiers) and answer the questions waiting jobs
// ask. It runs until Exit is chosen.
#pragma once

// The toolkit must be started (k_init). Returns 0.
int run_menu_screen();
