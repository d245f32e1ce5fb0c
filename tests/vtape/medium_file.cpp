/*
 * Turns a medium held in memory into the text and bytes of a medium file and back. format_medium
 * joins the header, the entries and the tail; save_medium and load_medium put that form on disk
 * and read it back through parse_medium. The header has a fixed length, so its numbers can later
 * be overwritten where they stand. Records are stored by length, not by line, so they may hold any
 * bytes.
 */
#include "medium_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vtape {

namespace {
const char magic[] = "vorn-vtape medium 1";
}

std::string format_header(const medium_settings& settings, std::uint64_t entries) {
    // The widths fit the largest 64-bit and 32-bit numbers, 20 and 10 digits, so the text is 114
    // characters whatever the values.
    char text[160];
    std::snprintf(text, sizeof text, "%s\nposition %20llu\nblocksize %10u\ncompression %d\nentries %20llu\n",
                  magic, static_cast<unsigned long long>(settings.position), settings.block_size,
                  settings.compression ? 1 : 0, static_cast<unsigned long long>(entries));
    return text;
}

std::string format_tail(const medium_settings& settings) {
    std::string text = "reads " + std::to_string(settings.records_read) + "\n";
    for (const auto& c : settings.commands) text += "cdb " + c + "\n";
    return text;
}

std::string entry_line(bool file_mark, std::size_t length) {
    return file_mark ? "M\n" : "R " + std::to_string(length) + "\n";
}

std::string format_medium(const medium_state& state) {
    std::string text = format_header(state, state.entries.size());
    for (const auto& e : state.entries) {
        text += entry_line(e.file_mark, e.data.size());
        if (!e.file_mark) text += e.data + "\n";
    }
    return text + format_tail(state);
}

bool save_medium(const std::string& path, const medium_state& state) {
    // Beside the target, so that the rename stays within one file system and replaces the old file
    // in one step.
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << format_medium(state);
        // A failed write shows up here at the latest, before the rename; the block then closes the
        // file.
        if (!out.flush()) return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

bool load_medium(const std::string& path, medium_state& state) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    return parse_medium(text.str(), state);
}

// The state is filled while reading, so after false it may hold part of the medium and should not
// be used.
bool parse_medium(const std::string& text, medium_state& state) {
    std::istringstream in(text);
    std::string line, word;
    if (!std::getline(in, line) || line != magic) return false;
    std::size_t count = 0;
    int compression = 0;
    if (!(in >> word >> state.position) || word != "position") return false;
    if (!(in >> word >> state.block_size) || word != "blocksize") return false;
    if (!(in >> word >> compression) || word != "compression") return false;
    if (!(in >> word >> count) || word != "entries") return false;
    state.compression = compression != 0;
    // Takes the newline that >> leaves behind the count; otherwise the first entry line would be
    // read as empty.
    in.get();
    state.entries.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::getline(in, line)) return false;
        tape_entry e;
        if (line == "M") {
            e.file_mark = true;
        } else {
            std::size_t length = 0;
            if (line.size() < 3 || line[0] != 'R' || std::sscanf(line.c_str() + 2, "%zu", &length) != 1)
                return false;
            e.data.resize(length);
            // The newline after the record is checked too, so a wrong length is noticed here
            // instead of at the next entry.
            if (!in.read(&e.data[0], static_cast<std::streamsize>(length)) || in.get() != '\n')
                return false;
        }
        state.entries.push_back(std::move(e));
    }
    state.commands.clear();
    state.records_read = 0;
    // The tail may be missing, and lines with another start are passed over.
    while (std::getline(in, line)) {
        if (line.compare(0, 4, "cdb ") == 0) state.commands.push_back(line.substr(4));
        if (line.compare(0, 6, "reads ") == 0) state.records_read = std::strtoull(line.c_str() + 6, nullptr, 10);
    }
    return true;
}

}  // namespace vtape
