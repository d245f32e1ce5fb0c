// Special-character encoding of command lines sent to another machine.
//
// A command line that holds shell special characters travels to the remote
// side encoded (through `vorn.remote -Z`), so that no remote shell layer on
// the way can reinterpret it: each of the 25 characters of the table is
// written as 'Z' followed by its code letter ('A' + its position), every
// other character is copied. The encoded text holds only characters that
// no shell treats specially.
#pragma once

#include <string>

// Position i of this table has the code letter 'A' + i.
//   A blank     B \   C ;   D '   E "   F `   G ~   H !   I @   J #   K $
//   L %   M ^   N &   O *   P (   Q )   R ,   S .   T /   U ?   V <   W >
//   X |   Y Z
extern const char SPECIAL_CHARACTERS[26];

std::string encode_specials(const std::string& in);

// Reverses encode_specials. A 'Z' that is not followed by a code letter
// (A to Y) makes the text malformed: it is copied unchanged and *ok, when
// given, becomes false.
std::string decode_specials(const std::string& in, bool* ok = nullptr);
