// The installer's two ways into the scheduled jobs of a machine (null: the
// local host).
//
// edit_basic_schedule opens the machine's basic schedule, "simple_job".
// A stored one opens in the scheduled-job dialog's simple view with the
// buttons "Save" and "Cancel" (no Prev). Without one, a new schedule
// preset to weekdays 1 to 5 and the machine's sequence "onsite_system",
// described as "Basic Schedule", is made by the scheduled-job wizard in
// simple mode, whose device list offers new entries. Either saves what it
// made or changed when it ends with Save. The result is the dialog's, with
// Cancel (402) given as 400: the installer goes on either way; 401 asks
// the installer's step again.
//
// select_scheduled_job opens the scheduled-job selection of the machine as
// an editing menu offering "[New]", "[New From Wizard]" and the delete key,
// saving what it edits. Its result.
#pragma once

int edit_basic_schedule(const char* machine);
int select_scheduled_job(const char* machine);
