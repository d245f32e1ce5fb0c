// The progress callback of the run tests: every event it gets is kept as a
// short text (what the callback could read of it), and a test may choose
// its answers.
//
//   "1 file:t/a k4 b1 done"      code, file name, kind, blocks, flags
//   "1 totals f8 d1536 t0 x0"    the summary block
//   "8 volume"                   a volume request
//   "8 msg:Data Transfer In Progress"
//   "2 question:There may be ..."
//   "1 load-next v2 n0"          a manual-load request
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archop/op_event.h"

namespace runtest {

struct recorder {
    std::vector<std::string> events;
    std::vector<std::string> totals_texts;
    // Chooses the callback's result and answers; nullptr: 0 for all.
    std::function<int(op_event*)> answer;
    // Keeps status texts (event 8 with a message) too.
    bool keep_status = false;
};

recorder& the_recorder();
// The callback for perform and run_operation.
int record_event(op_event* event);
// Only the file and summary events of the record.
std::vector<std::string> files_and_totals();
std::string describe(const op_event* event);

}  // namespace runtest
