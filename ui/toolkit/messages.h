// Every text the toolkit writes to standard error, in one place: those with
// a conversion are printf formats, the others are written as they stand. The stops end the process with status 44 (IXERR_EXIT) through
// k_stop.
#pragma once

namespace kmsg {

// Regions and layout.
constexpr const char* no_ul_x1 = "KRegion::x1(): no ul\n";
constexpr const char* no_ul_y1 = "KRegion::y1(): no ul\n";
constexpr const char* no_lr_x2 = "KRegion::x2(): no lr\n";
constexpr const char* no_lr_y2 = "KRegion::y2(): no lr\n";
constexpr const char* proxy_no_region = "KProxyPoint::x(): ixerr: no region!\n";
constexpr const char* percent_layout = "KManagedRegion::update(): ixerr: % not supported\n";
constexpr const char* align_bad_letter = "Align::Align(char *,...): ixerr: unknown format character '%c'\n";
constexpr const char* align_wrong_kind =
    "Align::Align(char *,...): ixerr: '%c' of \"%s\" takes %s, anchor %d is %s\n";
constexpr const char* align_missing = "Align::Align(char *,...): ixerr: '%c' of \"%s\" finds no anchor %d\n";
constexpr const char* align_extra = "Align::Align(char *,...): ixerr: \"%s\" takes %d anchors, %d given\n";

// Widgets, frames and routing.
constexpr const char* skipping_focus = "kwidget:: skipping focus\n";
constexpr const char* bad_callback = "kw::do_callback: bad cb return %d\n";
constexpr const char* already_attached = "kwidget::attached(): already attached!\n";
constexpr const char* not_attached = "kwidget:detatched(): not attached!\n";
constexpr const char* frame_region = "kframe::get_region(): ixerr: called\n";
constexpr const char* broken_route = "kframe::build_rp(): ixerr: !kw\n";
constexpr const char* empty_route = "kframe::advance_along_rp(): ixerr: !kw\n";
constexpr const char* event_head = "[------------- %s (0x%0lx) -------------]\n";
constexpr const char* event_mods = "[ mod0: %d    mod1: %d\n";
constexpr const char* event_tail = "[---------------------------------------]\n";
constexpr const char* event_unnamed = "event %d";
constexpr const char* no_region = "(No Region)";

// Panels and windows.
constexpr const char* panel_no_peer = "kpanel::build_interior: no peer\n";
constexpr const char* panel_shown = "kpanel::build_interior: ixerr: shown!\n";
constexpr const char* modal_hidden = "kwindow::become_modal(): ixerr: !shown\n";
constexpr const char* toplevel_attached = "kTLW::attached: ixerr: called!\n";

// Colour schemes and the colours file.
constexpr const char* colors_cannot_load = "kcolorscheme: cannot load '%s'\n\r";
constexpr const char* colors_unknown_name = "Unknown color name '%s'\n\r";
constexpr const char* colors_not_text_mode = "Please fix kcolor!\n";

// The curses display: its peer factory and the reasons it cannot start.
constexpr const char* bad_peer_id = "NC_get_peer(): ixerr: bad peer id %d\n";
constexpr const char* frame_peerless = "NC_get_peer(): ixerr: kframe is peerless\n";
constexpr const char* no_terminal = "kdisplay: standard input and output are not a terminal\n";
constexpr const char* no_term_type = "kdisplay: TERM is not set\n";
constexpr const char* unknown_term_type = "kdisplay: unknown terminal type '%s'\n";
constexpr const char* screen_too_small =
    "kdisplay: the screen has %d columns and %d rows; at least %d columns and %d rows are needed\n";

// Widgets: their stops, key hints and fixed texts.
constexpr const char* textbox_no_buffer = "textbox::get_edit_buffer(): ixerr: no buffer?\n";
constexpr const char* button_hint = "Press ENTER To Select, Use Arrows / TAB To Move";
constexpr const char* textbox_hint = "Enter text, Ins = Toggle Insert Mode, Use Arrows / TAB To Move";
constexpr const char* checkbox_hint = "Space = Change, Use Arrows / TAB To Move";
constexpr const char* listbox_hint = "Use Arrows / TAB To Move";
constexpr const char* listbox_pointer = "->";
constexpr const char* listbox_more = "(More)";
// The text of a peer's text objects until the widget gives its own.
constexpr const char* peer_text = "default";

// Text and help windows.
constexpr const char* done_label = "Done";
constexpr const char* help_twice = "Help already initialized!\n";

}  // namespace kmsg

// Writes the formatted message to standard error and ends the process with
// status 44.
[[noreturn]] void k_stop(const char* format, ...) __attribute__((format(printf, 1, 2)));
