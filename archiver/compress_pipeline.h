// Member compression beside the reading and the writing: the coder runs in
// a thread of its own while the archiver's thread reads the file into
// pieces and hands the compressed bytes on to the archive stream. The
// coder gets the pieces in the order they were read and its bytes reach
// the sink in the order it produced them, so the stream is byte for byte
// the one feeding the coder directly gives.
//
// Only the archiver's thread calls these, and the sink is only called
// from inside them (never from the coder's thread): everything the sink
// does (records, volume changes, questions, the end of the run) happens
// where it always did. The coder's thread blocks every signal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lzw.h"

namespace vorn {

// Bytes of one piece of the file.
constexpr std::size_t pipeline_piece_bytes = 1 << 16;

// Starts a stream of coder into out (coder.begin). False when no thread
// can be had in this process: feed the coder directly then. The coder is
// the thread's until pipeline_finish returns, and must outlive the
// process's end (a run may end while the thread is working).
bool pipeline_begin(lzw::compressor& coder, lzw::output& out);
// A free piece of pipeline_piece_bytes to read the next bytes into;
// compressed bytes ready meanwhile go to the sink.
std::uint8_t* pipeline_piece();
// Hands over the first n bytes of the piece pipeline_piece gave.
void pipeline_feed(std::size_t n);
// Ends the stream (coder.finish); returns when every compressed byte has
// gone to the sink and the coder is the caller's again.
void pipeline_finish();

}  // namespace vorn
