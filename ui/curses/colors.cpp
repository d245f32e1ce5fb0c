// Colour schemes from the colours file, and the colour sets.
#include "curses/colors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "curses/gfx.h"
#include "toolkit/messages.h"
#include "toolkit/toolkit.h"
#include "widgets/draw.h"

namespace {

// Indexed by element number, so the names must stand in the order of the EL_ constants. The keys
// of the colours file are built from them, and a changed name stops matching the lines users have
// written.
const char* const ELEMENT_NAMES[EL_COUNT] = {
    "Widget.Background", "Widget.NormText",   "Widget.Caption",    "Widget.HighText", "Widget.Outline",
    "Widget.HOutline",   "Widget.HCaption",   "Widget.HBackground", "Window.Background", "Window.Caption",
    "Window.Outline",    "Window.HOutline",   "Window.HCaption",   "Window.HBackground",
};

// Lines longer than this are no setting of the file.
constexpr size_t LINE_MAX_BYTES = 500;

// These three take the opposite default colours in load(), so that the focused item stands out
// before any setting is read.
bool focused_element(int element)
{
    return element == EL_WIDGET_HIGHTEXT || element == EL_WIDGET_HOUTLINE || element == EL_WINDOW_HOUTLINE;
}

// The first two words of a line.
void split(const std::string& line, std::string* key, std::string* value)
{
    // Words after the second are ignored: "  a  b c" gives k0 = 2, k1 = 3, v0 = 5 and v1 = 6, so
    // the key is "a" and the value "b". A missing word leaves its output untouched, which is why
    // the caller passes in empty strings.
    const char* blanks = " \t\r\n\f\v";
    const size_t k0 = line.find_first_not_of(blanks);
    if (k0 == std::string::npos)
        return;
    const size_t k1 = line.find_first_of(blanks, k0);
    *key = line.substr(k0, k1 == std::string::npos ? std::string::npos : k1 - k0);
    if (k1 == std::string::npos)
        return;
    const size_t v0 = line.find_first_not_of(blanks, k1);
    if (v0 == std::string::npos)
        return;
    const size_t v1 = line.find_first_of(blanks, v0);
    *value = line.substr(v0, v1 == std::string::npos ? std::string::npos : v1 - v0);
}

}  // namespace

std::string kcolorscheme::key_name(int i)
{
    // Halving the index gives the element and its parity the half: 5 is element 2 with an odd
    // index, hence "Widget.CaptionBG".
    return std::string(ELEMENT_NAMES[i / 2]) + (i % 2 == 0 ? "FG" : "BG");
}

const char* kcolorscheme::mode_prefix()
{
    // With this prefix no "TextMode." line matches, so a scheme loaded outside text mode keeps its
    // defaults for them.
    if (!k_state.text_mode)
        return "Unknown.";
    return k_display.monochrome ? "TextMode.Monochrome." : "TextMode.Color.";
}

kcolorscheme::kcolorscheme(const char* path, const char* scheme_name)
    : path_(path != nullptr ? path : ""), scheme_(scheme_name != nullptr ? scheme_name : "")
{
    load();
}

kcolorscheme::kcolorscheme(const char* const* names)
{
    // A null name ends the list early, and the values after it stay as they were constructed.
    for (int i = 0; i < VALUE_COUNT && names[i] != nullptr; ++i)
        set(i, names[i]);
}

void kcolorscheme::set(int i, const char* name)
{
    // The text is stored first and the record's name taken from the stored copy, because load()
    // passes text from a string that lives only for one line of the file.
    names_[i] = name;
    values_[i].name = names_[i].c_str();
    values_[i].value = color_value(name);
}

int kcolorscheme::reload()
{
    return load();
}

int kcolorscheme::load()
{
    // Every value is reset before the file is opened, so a reload after a change of mode keeps
    // nothing from the former one, and a missing file still leaves a complete scheme.
    const bool mono = k_display.monochrome != 0;
    for (int i = 0; i < VALUE_COUNT; ++i) {
        const bool focused = focused_element(i / 2);
        const bool foreground = i % 2 == 0;
        if (mono)
            set(i, focused && foreground ? "standout" : "normal");
        else
            set(i, focused == foreground ? "blue" : "white");
    }

    FILE* file = fopen(path_.c_str(), "r");
    if (file == nullptr) {
        fprintf(stderr, kmsg::colors_cannot_load, path_.c_str());
        return 1;
    }
    // The parts are joined without a separator, so the scheme name must bring its own final dot,
    // as "Popup." does.
    const std::string prefix = std::string(mode_prefix()) + scheme_;
    char* buffer = nullptr;
    size_t capacity = 0;
    ssize_t got;
    // getline() enlarges the one buffer as needed and hands it back for the next line, so it is
    // freed once, after the loop.
    while ((got = getline(&buffer, &capacity, file)) >= 0) {
        std::string line(buffer, static_cast<size_t>(got));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        std::string key, value;
        split(line, &key, &value);
        // The prefix is tested before length and value, so faulty lines of other schemes or modes
        // are passed over without a message.
        if (key.empty() || key[0] == '#' || key.compare(0, prefix.size(), prefix) != 0)
            continue;
        // A line cut or without value sets nothing.
        if (line.size() > LINE_MAX_BYTES || value.empty()) {
            fprintf(stderr, kmsg::colors_unknown_name, key.c_str());
            continue;
        }
        // What is left must equal a key name exactly, letter case included. When an element is set
        // twice, the later line wins.
        const std::string element = key.substr(prefix.size());
        int found = -1;
        for (int i = 0; i < VALUE_COUNT && found < 0; ++i)
            if (element == key_name(i))
                found = i;
        if (found < 0)
            fprintf(stderr, kmsg::colors_unknown_name, key.c_str());
        else
            set(found, value.c_str());
    }
    free(buffer);
    fclose(file);
    return 0;
}

kattrsetNC::kattrsetNC(const char* scheme_name)
    : kattrset(scheme_name), scheme_(k_state.colors_file.c_str(), scheme_name)
{
    for (int i = 0; i < EL_COUNT; ++i) {
        // The set owns its contexts and frames until the destructor. They get the scheme's colours
        // only in apply().
        contexts_[i] = new ui_gfxNC;
        contexts_[i]->frame = i >= EL_WINDOW_BACKGROUND ? 1 : 0;
    }
    for (kd_emboss*& frame : frames_)
        frame = new kd_emboss(KPoint(2, 2));
}

kattrsetNC::~kattrsetNC()
{
    for (ui_gfxNC* c : contexts_)
        delete c;
    for (kd_emboss* f : frames_)
        delete f;
}

ui_gfx* kattrsetNC::get(int element)
{
    return element >= 0 && element < EL_COUNT ? contexts_[element] : nullptr;
}

kd_emboss* kattrsetNC::get_frame(int kind)
{
    return kind == FRAME_WIDGET || kind == FRAME_WINDOW ? frames_[kind] : nullptr;
}

void kattrsetNC::reload()
{
    // Only the scheme's values change here; the contexts keep their old colours until apply() is
    // called.
    scheme_.reload();
}

void kattrsetNC::apply()
{
    for (int i = 0; i < EL_COUNT; ++i) {
        contexts_[i]->set_foreground(scheme_.get(2 * i).value);
        contexts_[i]->set_background(scheme_.get(2 * i + 1).value);
    }
    if (!k_state.text_mode)
        k_stop("%s", kmsg::colors_not_text_mode);
    ui_gfxNC* const* c = contexts_;
    frames_[FRAME_WIDGET]->set_contexts(c[EL_WIDGET_HCAPTION], c[EL_WIDGET_CAPTION], c[EL_WIDGET_HOUTLINE],
                                        c[EL_WIDGET_BACKGROUND], c[EL_WIDGET_OUTLINE], c[EL_WIDGET_HBACKGROUND]);
    frames_[FRAME_WINDOW]->set_contexts(c[EL_WINDOW_HCAPTION], c[EL_WINDOW_CAPTION], c[EL_WINDOW_HOUTLINE],
                                        c[EL_WINDOW_BACKGROUND], c[EL_WINDOW_OUTLINE], c[EL_WINDOW_HBACKGROUND]);
}
