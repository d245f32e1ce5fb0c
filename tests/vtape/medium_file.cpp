#include "medium_file.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vtape {

namespace {
const char magic[] = "vorn-vtape medium 1";
}

std::string format_medium(const medium_state& state) {
    std::ostringstream out;
    out << magic << "\nposition " << state.position << "\nblocksize " << state.block_size
        << "\ncompression " << (state.compression ? 1 : 0) << "\nentries " << state.entries.size()
        << "\n";
    for (const auto& e : state.entries) {
        if (e.file_mark) out << "M\n";
        else out << "R " << e.data.size() << "\n" << e.data << "\n";
    }
    out << "reads " << state.records_read << "\n";
    for (const auto& c : state.commands) out << "cdb " << c << "\n";
    return out.str();
}

bool save_medium(const std::string& path, const medium_state& state) {
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << format_medium(state);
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
            if (!in.read(&e.data[0], static_cast<std::streamsize>(length)) || in.get() != '\n')
                return false;
        }
        state.entries.push_back(std::move(e));
    }
    state.commands.clear();
    state.records_read = 0;
    while (std::getline(in, line)) {
        if (line.compare(0, 4, "cdb ") == 0) state.commands.push_back(line.substr(4));
        if (line.compare(0, 6, "reads ") == 0) state.records_read = std::strtoull(line.c_str() + 6, nullptr, 10);
    }
    return true;
}

}  // namespace vtape
