// The colour sets of the toolkit: one per colour scheme ("Default.",
// "Popup.", "Status."), the colours a widget or peer takes when it is made
// (toolkit/toolkit.h keeps which is current). The colour-scheme code fills
// each set from its scheme.
#pragma once

#include <string>

class kattrset {
public:
    explicit kattrset(const char* scheme_name) : scheme_name_(scheme_name) {}
    virtual ~kattrset() = default;
    const char* scheme_name() const { return scheme_name_.c_str(); }

private:
    std::string scheme_name_;
};

constexpr const char* SCHEME_DEFAULT = "Default.";
constexpr const char* SCHEME_POPUP = "Popup.";
constexpr const char* SCHEME_STATUS = "Status.";

// The three sets of k_state from the colours file (k_init's colour step).
void k_load_color_schemes();
// Reads the schemes again after a switch between colour and monochrome.
void k_reload_color_schemes();
