// The colour sets of the toolkit: one per colour scheme ("Default.",
// "Popup.", "Status."), the colours a widget or peer takes when it is made
// (toolkit/toolkit.h keeps which is current).
//
// A set holds one graphics context per screen element and two frame drawing
// objects; the display makes the sets (kdisplay_ops::new_attrset), reads
// their schemes from the colours file and fills them. This base is the set
// of a display that draws nothing: no contexts, no frames.
#pragma once

#include <string>

class ui_gfx;
class kd_emboss;

// Screen elements, the index of their context in a set.
enum kelement : int {
    EL_WIDGET_BACKGROUND = 0,
    EL_WIDGET_NORMTEXT = 1,
    EL_WIDGET_CAPTION = 2,
    EL_WIDGET_HIGHTEXT = 3,
    EL_WIDGET_OUTLINE = 4,
    EL_WIDGET_HOUTLINE = 5,
    EL_WIDGET_HCAPTION = 6,
    EL_WIDGET_HBACKGROUND = 7,
    EL_WINDOW_BACKGROUND = 8,
    EL_WINDOW_CAPTION = 9,
    EL_WINDOW_OUTLINE = 10,
    EL_WINDOW_HOUTLINE = 11,
    EL_WINDOW_HCAPTION = 12,
    EL_WINDOW_HBACKGROUND = 13,
    EL_COUNT = 14,
};
// The two frames of a set.
enum kframe_kind : int { FRAME_WIDGET = 0, FRAME_WINDOW = 1 };

class kattrset {
public:
    explicit kattrset(const char* scheme_name) : scheme_name_(scheme_name) {}
    virtual ~kattrset() = default;
    const char* scheme_name() const { return scheme_name_.c_str(); }

    // The context of a screen element (kelement); null outside 0..13.
    virtual ui_gfx* get(int element) { return nullptr; }
    // The widget or the window frame (kframe_kind); null for any other.
    virtual kd_emboss* get_frame(int kind) { return nullptr; }
    // Reads the scheme from the colours file again (after a switch between
    // colour and monochrome, the keys read change).
    virtual void reload() {}
    // Gives the contexts and frames the scheme's colours.
    virtual void apply() {}

private:
    std::string scheme_name_;
};

constexpr const char* SCHEME_DEFAULT = "Default.";
constexpr const char* SCHEME_POPUP = "Popup.";
constexpr const char* SCHEME_STATUS = "Status.";

// The three sets of k_state from the colours file (k_init's colour step):
// made by the current display, loaded and applied.
void k_load_color_schemes();
// Reads the schemes again after a switch between colour and monochrome.
void k_reload_color_schemes();
