// Colour schemes and the colour sets of the curses display.
//
// A scheme ("Default.", "Popup." or "Status.") holds 28 colour values: a
// foreground and a background for each of the 14 screen elements
// (toolkit/attrset.h), read from the colours file, one setting a line:
//
//     TextMode.Color.Popup.Window.CaptionFG    yellow
//
// the key being the mode prefix ("TextMode.Color." in colour mode,
// "TextMode.Monochrome." in monochrome mode), the scheme name and the
// element's name with "FG" or "BG"; the value a colour or attribute name
// (curses/gfx.h). Lines of another mode or scheme are passed over, so one
// file holds every scheme in both modes; a key starting with "#" is a
// comment. Before the file is read every value has its default: in colour
// white on blue, focused text and outlines (Widget.HighText,
// Widget.HOutline, Window.HOutline) blue on white; in monochrome "normal",
// those three "standout" on "normal". A missing file is said once on
// standard error and leaves the defaults.
#pragma once

#include <string>

#include "toolkit/attrset.h"
#include "toolkit/display.h"

class ui_gfxNC;

class kcolorscheme {
public:
    static constexpr int VALUE_COUNT = 28;  // value 2i: element i's foreground, 2i + 1 its background

    // Loads the scheme from the file.
    kcolorscheme(const char* path, const char* scheme_name);
    // A scheme of 28 names, no file.
    explicit kcolorscheme(const char* const* names);

    // Loads again from the stored path and scheme name (the mode prefix
    // may have changed); 0, or 1 when the file cannot be read.
    int reload();
    const kcolor& get(int i) const { return values_[i]; }
    // "Widget.BackgroundFG" ... "Window.HBackgroundBG".
    static std::string key_name(int i);
    // The prefix of the keys read now.
    static const char* mode_prefix();

private:
    int load();
    void set(int i, const char* name);

    kcolor values_[VALUE_COUNT];
    std::string names_[VALUE_COUNT];
    std::string path_, scheme_;
};

// The colour set of a scheme: a context per element (those of the Window
// elements with the frame flag) and the widget and window frames.
class kattrsetNC : public kattrset {
public:
    // Reads its scheme from the toolkit's colours file.
    explicit kattrsetNC(const char* scheme_name);
    ~kattrsetNC() override;

    ui_gfx* get(int element) override;
    kd_emboss* get_frame(int kind) override;
    void reload() override;
    // Outside text mode an error stop (status 44).
    void apply() override;
    const kcolorscheme& scheme() const { return scheme_; }

private:
    kcolorscheme scheme_;
    ui_gfxNC* contexts_[EL_COUNT];
    kd_emboss* frames_[2];
};
