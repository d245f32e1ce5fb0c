// Every text the toolkit writes to standard error, in one place: those with
// a conversion are printf formats, the others are written as they stand. The stops end the process with status 44 (IXERR_EXIT) through
// k_stop.
#pragma once

namespace kmsg {

// Regions and layout.
constexpr const char* no_ul_x1 = "KRegion::x1(): no ul\n";
// The stops of the corner bounds go to k_stop as the argument of "%s". KXlateRegion::bound picks
// among the four by corner and axis, so a provider that leaves a point unset ends with the same
// text as a plain region without one.
constexpr const char* no_ul_y1 = "KRegion::y1(): no ul\n";
constexpr const char* no_lr_x2 = "KRegion::x2(): no lr\n";
constexpr const char* no_lr_y2 = "KRegion::y2(): no lr\n";
// Shared by KProxyPoint's x() and y(), so the text names x() whichever coordinate was asked for.
constexpr const char* proxy_no_region = "KProxyPoint::x(): ixerr: no region!\n";
// Must be passed as the argument of "%s", as KManagedRegion::update() does. Used as a format
// itself, "% n" would parse as a %n conversion, which stores through a pointer argument that
// nobody passes.
constexpr const char* percent_layout = "KManagedRegion::update(): ixerr: % not supported\n";
constexpr const char* align_bad_letter = "Align::Align(char *,...): ixerr: unknown format character '%c'\n";
// Five arguments in this order: the letter, the whole format string, the kind it takes as text,
// the anchor's number, and the kind that anchor is.
constexpr const char* align_wrong_kind =
    "Align::Align(char *,...): ixerr: '%c' of \"%s\" takes %s, anchor %d is %s\n";
constexpr const char* align_missing = "Align::Align(char *,...): ixerr: '%c' of \"%s\" finds no anchor %d\n";
// The expected count comes before the given one; both are ints, so the compiler cannot notice them
// swapped.
constexpr const char* align_extra = "Align::Align(char *,...): ixerr: \"%s\" takes %d anchors, %d given\n";

// Widgets, frames and routing.
constexpr const char* skipping_focus = "kwidget:: skipping focus\n";
constexpr const char* bad_callback = "kw::do_callback: bad cb return %d\n";
constexpr const char* already_attached = "kwidget::attached(): already attached!\n";
constexpr const char* not_attached = "kwidget:detatched(): not attached!\n";
constexpr const char* frame_region = "kframe::get_region(): ixerr: called\n";
constexpr const char* broken_route = "kframe::build_rp(): ixerr: !kw\n";
constexpr const char* empty_route = "kframe::advance_along_rp(): ixerr: !kw\n";
// A name, then an unsigned long: a narrower value needs a cast. The 0 flag has no width beside it
// and so pads nothing; 31 prints as 0x1f.
constexpr const char* event_head = "[------------- %s (0x%0lx) -------------]\n";
constexpr const char* event_mods = "[ mod0: %d    mod1: %d\n";
constexpr const char* event_tail = "[---------------------------------------]\n";
// No newline, as in no_region below: both make a piece of a line, not a line of their own.
constexpr const char* event_unnamed = "event %d";
constexpr const char* no_region = "(No Region)";

// Panels and windows.
constexpr const char* panel_no_peer = "kpanel::build_interior: no peer\n";
// Written by kpanel::build_interior after the border is set and before the panel joins its parent,
// so a panel that is already shown is never added by that call.
constexpr const char* panel_shown = "kpanel::build_interior: ixerr: shown!\n";
constexpr const char* modal_hidden = "kwindow::become_modal(): ixerr: !shown\n";
constexpr const char* toplevel_attached = "kTLW::attached: ixerr: called!\n";

// Colour schemes and the colours file.
constexpr const char* colors_cannot_load = "kcolorscheme: cannot load '%s'\n\r";
// The carriage return after the line feed brings the cursor back to column 0 even where the
// terminal does not translate newlines.
constexpr const char* colors_unknown_name = "Unknown color name '%s'\n\r";
constexpr const char* colors_not_text_mode = "Please fix kcolor!\n";

// The curses display: its peer factory and the reasons it cannot start.
constexpr const char* bad_peer_id = "NC_get_peer(): ixerr: bad peer id %d\n";
constexpr const char* frame_peerless = "NC_get_peer(): ixerr: kframe is peerless\n";
constexpr const char* no_terminal = "kdisplay: standard input and output are not a terminal\n";
constexpr const char* no_term_type = "kdisplay: TERM is not set\n";
constexpr const char* unknown_term_type = "kdisplay: unknown terminal type '%s'\n";
// Four ints: the columns and rows present, then the columns and rows required.
// screen_now_too_small takes the same four in the same order, but ends without a newline because
// it is placed on the screen.
constexpr const char* screen_too_small =
    "kdisplay: the screen has %d columns and %d rows; at least %d columns and %d rows are needed\n";
// On the screen itself, when it was made smaller while the program runs.
constexpr const char* screen_now_too_small =
    "The screen has %d columns and %d rows; at least %d columns and %d rows are needed.\n"
    "Make it larger to go on.";

// Widgets: their stops, key hints and fixed texts.
constexpr const char* textbox_no_buffer = "textbox::get_edit_buffer(): ixerr: no buffer?\n";
constexpr const char* button_hint = "Press ENTER To Select, Use Arrows / TAB To Move";
constexpr const char* textbox_hint = "Enter text, Ins = Toggle Insert Mode, Use Arrows / TAB To Move";
constexpr const char* checkbox_hint = "Space = Change, Use Arrows / TAB To Move";
constexpr const char* listbox_hint = "Use Arrows / TAB To Move";
// Two characters wide; a different length changes the room the pointer takes in a row.
constexpr const char* listbox_pointer = "->";
constexpr const char* listbox_more = "(More)";
// The text of a peer's text objects until the widget gives its own.
constexpr const char* peer_text = "default";

// Text and help windows.
constexpr const char* done_label = "Done";
constexpr const char* help_twice = "Help already initialized!\n";

// Question pages: labels, texts and the lines the pages write.
constexpr const char* label_next = "Next";
constexpr const char* label_prev = "Prev";
constexpr const char* label_exit = "Exit";
constexpr const char* sequencer_broken = "this is broken, mainwinret = %d\n";
constexpr const char* page_label = "label";
constexpr const char* page_next = "next";
constexpr const char* page_prev = "prev";
constexpr const char* page_cancel = "cancel";
// Indexed from 0 for Sunday to 6 for Saturday, the numbering of tm_wday in the C library.
constexpr const char* day_names[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// One letter for each state, picked by index: 0 gives a blank, 1 gives X. Index 2 is already the
// terminating null.
constexpr const char* day_state_letters = " X";
// %ld takes a long; an int day has to be widened before it is passed.
constexpr const char* daystate_bad_day = "days_question::get_daystate: ixerr: day==%ld\n";
constexpr const char* accept_label = "Accept";
constexpr const char* decline_label = "Decline";
constexpr const char* choice_none = "none";
constexpr const char* rtype_title = " Select Resource Name And Type ";
constexpr const char* rtype_name_label = "Resource Name:";
constexpr const char* rtype_name_status = "Enter The Symbolic Resource Name";
constexpr const char* rtype_type_label = "Resource Type:";
constexpr const char* rtype_type_status = "Left / Right Arrows To Change Resource Type";

// The fast-positioning test.
constexpr const char* ffr_warning =
    "WARNING : detecting the locate threshold will erase any media in the drive. All information contained by "
    "the media will be lost.";
constexpr const char* ffr_run_test = "Run Test";
constexpr const char* ffr_skip_test = "Skip Test";
// Kept as text, not as a number. By ffr_test_size_status the unit is 512-byte blocks, so 32768
// stands for 16777216 bytes, or 16 MB.
constexpr const char* ffr_default_test_size = "32768";
constexpr const char* ffr_error_ok = "OK";
constexpr const char* ffr_title = " Fast File Access Test Status ";
constexpr const char* ffr_testing = "Testing Fast File Access";
constexpr const char* ffr_writing = "Writing Data";
constexpr const char* ffr_reading = "Reading Data";
constexpr const char* ffr_positioning = "Fast Positioning";
constexpr const char* ffr_cancel = "Cancel";
constexpr const char* ffr_cancel_status = "Press ENTER To Abort The FFA Test";
constexpr const char* ffr_exiting = " EXITING . . . ";
// Takes an int: 7 gives "[7]".
constexpr const char* ffr_marker = "[%d]";
constexpr const char* ffr_fork_error = "FORK_ERROR in fork_n_pipe\n";
constexpr const char* ffr_program = "/usr/lib/vorn/bin/vorn.checkffr";
// Repeats the last component of ffr_program. Neither is derived from the other, so a renamed
// program needs both changed.
constexpr const char* ffr_program_name = "vorn.checkffr";
constexpr const char* ffr_fields_text =
    "These values are the ones that will be used to test the Fast File restore capability of your device.";
constexpr const char* ffr_test_size = "Test Size";
constexpr const char* ffr_block_size = "Block Size";
constexpr const char* ffr_test_size_status = "This is the size for the locate threshold test, in 512 byte blocks";
// The two sizes have different units: this one counts K, the test size 512-byte blocks. A block
// size of 64 K therefore equals 128 units of the test size.
constexpr const char* ffr_block_size_status = "This is the block size you intend to use for this drive, in K";
constexpr const char* ffr_next = "Next";
constexpr const char* ffr_fields_cancel = "Cancel";

// The TapeAlert page.
constexpr const char* ta_unsupported = "Resource Does Not Support TapeAlert(tm)";
constexpr const char* ta_none_queued = "No TapeAlert(tm) Messages Queued";
constexpr const char* ta_no_resource = "No Resource Selected for TapeAlert Messages";
// Two strings, printed with a colon between them.
constexpr const char* ta_heading = "TapeAlert Messages from %s:%s:\n";

// Message boxes.
constexpr const char* msg_ok_button = " Ok ";
constexpr const char* msg_continue = "%s\nPress ENTER To Continue\n";
// The doubled backslash puts a literal \c at the start of both lines. printf leaves it alone, so
// it reaches whatever reads the finished text.
constexpr const char* msg_centred = "\\c%s\n\\c%s";
constexpr const char* msg_details = "Details: ";
constexpr const char* msg_no_details = "Details: No additional details available";
// The first string is set above the second; neither gets a newline at the end.
constexpr const char* msg_with_details = "%s\n%s";
constexpr const char* msg_busy_line = "%s\n";
constexpr const char* select_title = "Selection Box";
constexpr const char* select_question = "Are you Sure?";
constexpr const char* select_ok = "OK";
constexpr const char* select_cancel = "CANCEL";
constexpr const char* select_ok_default = "Ok";
constexpr const char* select_cancel_default = "Cancel";
// Three strings: the question, the label for Y, the label for N. The keys are fixed in the text,
// so the labels may change freely but their order may not.
constexpr const char* select_plain = "%s\nPress [Y ENTER] For %s, [N ENTER] For %s\n";

}  // namespace kmsg

// Writes the formatted message to standard error and ends the process with
// status 44.
[[noreturn]] void k_stop(const char* format, ...) __attribute__((format(printf, 1, 2)));
