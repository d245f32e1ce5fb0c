// The record an archive operation hands to its progress callback, one per
// event: status texts, finished files, the archiver's summary block, volume
// requests, questions, TapeAlert messages. The record is valid only during
// the call; the callback answers in it (loaded, question->answer) and by
// its result, where non-zero means "stop" or "failed".
#pragma once

#include <cstdint>

class archop;

struct op_message {
    static constexpr int TEXT_MAX = 4999;
    char text[TEXT_MAX + 1] = {};
    int has_text = 0;  // 1 only for the error text handed with a manual-load request
};

struct op_question {
    const char* text = nullptr;
    const char* first = nullptr;   // button texts of the two answers
    const char* second = nullptr;
    int answer = 0;                // the callback's choice: 0 first, 1 second
    int preset = 0;                // the choice when nobody can be asked
};

// Kinds of op_file_info::kind.
enum op_file_kind : int {
    FILE_HARD_LINK = 1, FILE_SYMLINK = 2, FILE_REGULAR = 4, FILE_VIRTUAL = 8, FILE_DIRECTORY = 16,
    FILE_BLOCK_DEVICE = 32, FILE_CHAR_DEVICE = 64, FILE_FIFO = 128, FILE_SOCKET = 256,
};

struct op_file_info {
    static constexpr int TEXT_MAX = 4999;
    char name[TEXT_MAX + 1] = {};
    int compressed = 0;
    int kind = 0;
    int large_start = 0;  // a large file begins (sent before it is complete)
    int done = 0;         // the file is complete
    int32_t blocks = 0;
    char link_target[TEXT_MAX + 1] = {};
    int32_t major = 0, minor = 0;
    unsigned mode_bits = 0;
    int is_virtual = 0;
    int32_t virtual_size = 0;
    int32_t compression = 0;  // percent for a backup, compressed blocks otherwise
    unsigned differences = 0; // 1 date, 2 size, 4 contents, 8 not checked, 16 link restore failed
    char raw_line[TEXT_MAX + 1] = {};
    uint8_t set_bits = 0;     // 1 name, 2 mode, 4 virtual, 8 compression, 16 listing line, 32 raw line, 128 devices
    uint8_t set_bits2 = 0;    // 1 link target, 2 blocks
};

struct op_totals {
    int64_t files = 0;
    int64_t data_bytes = 0;
    int64_t tape_bytes = 0;
    int32_t exit_status = 0;     // from the archiver's "Exit Status" line, 0 when not seen
    const char* text = nullptr;  // the summary-block lines joined with "\n"
};

struct op_event {
    static constexpr int NAMES_MAX = 499;
    int32_t code = 0;
    int32_t value = 0;
    int has_value = 0;
    int volume_request = 0;        // the archiver asked for a volume change through the pipes
    int first_volume_request = 0;  // load the first volume by hand
    int next_volume_request = 0;   // load a later volume by hand
    int32_t request_count = 0;     // how often the same volume was asked for before
    char resource_names[NAMES_MAX + 1] = {};
    int loaded = 0;                // answer: the operator loaded the medium
    int32_t volume_number = 0;
    int keyboard = 0;              // standard input has data
    int32_t volume_kb = 0;
    op_file_info* file = nullptr;
    op_message* message = nullptr;
    op_totals* totals = nullptr;
    op_question* question = nullptr;
    archop* operation = nullptr;   // the sender; always set
};

// Event codes besides the operation kinds (1 backup, 2 verify, 4 restore,
// 34 listing).
enum op_event_code : int {
    EVENT_STATUS = 8,       // a status text, a volume request, the keyboard, an interrupted wait
    EVENT_TAPEALERT = 32,
    EVENT_RUN_BEGINS = 64,
};

// The progress callback: result non-zero means "stop" or "failed".
using op_callback = int (*)(op_event* event);
