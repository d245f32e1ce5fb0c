// Volume changes through named pipes and the media of an archive
// operation. The operations themselves are archop's (archop.h, "Volume
// changes" and "Media of a run"); this header holds what stands beside
// them.
//
// The volume pipes ("%s/%d.r" request, "%s/%d.w" answer) are made with the
// operation (archop.h); without them a run cannot answer volume requests
// and ends with 52.
//
// A volume request: the archiver's volume line made the parser send event
// 8 with volume_request; the request byte is read from the request pipe
// (the wait ends, with 'F' answered, when every writer of the archiver's
// output is gone), the finished media are released, the callback is told,
// the next media are loaded, validated and prepared, and 'S' or 'F' goes
// into the answer pipe. 'F' makes `vorn.switchvol` exit 100 and the
// archiver stop.
//
// Getting new media asks Retry or Abort after a refused medium; whatever
// the answers, it gives up (53) after MEDIA_TRIES_MAX refusals in a row, so
// that an unattended run or one without a callback cannot loop for ever. A
// medium the archiver left because it refused the first write counts as
// refused: a device that takes nothing (every write failing, every new
// medium accepted) ends the run too.
//
// Changer slots come from the job's media list (VJOB_MEDIALIST): names
// separated by blanks and commas, read forward once. A name is used only
// when it is a valid slot name (valid_slot_name); anything else fails the
// load before a command line is built.
#pragma once

#include <string>

class archop;

constexpr int MEDIA_TRIES_MAX = 5;
// Longest changer slot name.
constexpr size_t SLOT_NAME_MAX = 63;

// Letters, digits, '.', '_' and '-', not starting with '-', 1 to
// SLOT_NAME_MAX characters.
bool valid_slot_name(const std::string& name);

// Closes the slot's device after a volume and puts a changer's medium back
// into its slot: 0 or 1.
int done_with_medium(archop* op, int slot);
