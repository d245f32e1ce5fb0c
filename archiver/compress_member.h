// Compressed members: which files are stored compressed, and the writer
// that compresses a file (or a stream of announced length) straight into
// the archive stream (the LZW codec
// of lzw.h) and then rewrites the member's header with the compressed
// length. A member whose stream comes out larger than the file stays
// compressed: its stream is already in the archive, and the progress line
// shows the negative saving.
#pragma once

#include <string>

namespace vorn {

// Reads COMP_EXCL and SUFFIXES, allocates the compressor once for the run
// and installs compress_file as the creation's compressor. False when
// memory is short (the run then ends with its out-of-memory message).
bool alloc_compress_table();

// Why a file is stored plainly; none when it is to be compressed.
enum class plain_reason { none, executable, excluded, suffix };
// The rules in order: the owner-execute bit (unless Z), the COMP_EXCL
// patterns (name-matching rule of the exclusions), the suffix list (".Z",
// ".gz", ... and the words of SUFFIXES). suffix receives the entry that
// matched.
plain_reason compress_exclusion(const std::string& name, unsigned mode, std::string* suffix);

// The creation's compressor for the current member (g_create): -1 when the
// file is to be archived plainly, 0 when the member was written —
// completely, incompletely (type "I") or not at all (access denied). The
// descriptor stays open: the caller closes it.
int compress_file(int fd);

// The same writer for a stream the member announces the length of (a
// virtual file's vback stream, whose length is not the file's size): the
// stream is read from fd up to length; one that ends early is filled with
// zero bytes up to length, so that it decodes to as many bytes as its
// reader expects. *received gets the bytes that came. Results as for
// compress_file.
int compress_announced(int fd, unsigned long long length, unsigned long long* received);

// Software and hardware compression both on (a tape drive reporting its
// compression on while this run compresses members): the rule word of
// COMPRESS_CONFLICT (default "WARN") decides. Prints the note and returns
// what the rule asks of the caller: nothing ("NONE...": not even the note;
// "WARN" and other words: the note only), to switch the drive's
// compression off ("SOFT..."), or to stop compressing ("HARD...", which
// this call does itself: compression, pack mode and seeking go off; the
// pack-mode spill file is the caller's to close).
enum class conflict_action { none, hardware_off, software_off };
conflict_action compression_conflict(bool hardware_on);
// The closing line once the action was taken (the drive's compression
// really went off, or software compression was turned off).
void compression_turned_off(conflict_action done);

}  // namespace vorn
