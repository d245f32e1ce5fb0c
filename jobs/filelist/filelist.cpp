// Writing the include, exclude and wildcard list files of an operation.
#include "filelist/filelist.h"

#include <cstdio>
#include <cstdlib>

#include "archop/archop.h"
#include "base/fdio.h"
#include "base/strutil.h"
#include "filelist/texts.h"
#include "runner/unicmd.h"

using namespace filelist_text;

namespace {

// Writes the list files of an archive operation. ctl() needs set_label() to have been called,
// turns the names into a tape list relative to that label, sorts them into plain and wildcard text
// and passes each text to write_list_file(). A file written successfully is remembered by the
// operation and joins its word list only when there are names for it. The skipped names stay in
// outside_ and above_ until the next run clears them.
constexpr long LIST_FILE_PERMISSIONS = 0600;
constexpr int UNKNOWN_KIND_EXIT = 44;

}  // namespace

int write_list_file(const std::string& machine, const std::string& path, const std::string& text) {
    unicmd files;
    // The old file has to go first, because the exclusive open fails if anything still exists
    // under the name.
    files.delete_pipe(machine.c_str(), path);
    const int fd = files.Open(machine.c_str(), path, UNICMD_WRITE | UNICMD_EXCLUSIVE, LIST_FILE_PERMISSIONS);
    if (fd < 0) return 1;
    const bool written = write_all(fd, text.data(), text.size());
    // Close() is evaluated first, so the descriptor is closed even after a failed write. A failing
    // close also counts as 2, since a write error may show up only then.
    return files.Close(fd) == 0 && written ? 0 : 2;
}

filelist_preparer::filelist_preparer(namelist* names)
    : names_(names), outside_(std::make_unique<verbatim_stringlist>()),
      above_(std::make_unique<verbatim_stringlist>()) {
    clear_label(label_);
}

filelist_preparer::~filelist_preparer() = default;

void filelist_preparer::set_label(const archive_label& label) {
    label_ = label;
    label_set_ = 1;
}

int filelist_preparer::ctl(int kind, archop& op, std::string* error) {
    std::string scratch;
    std::string& why = error != nullptr ? *error : scratch;
    why.clear();
    if (!label_set_) {
        why = NO_LABEL;
        return FAILED;
    }
    // The conversion may leave its own reason in why; the general text below is used only when it
    // did not.
    namelist* tape = names_ != nullptr ? names_->to_tapelist(&label_, &why) : nullptr;
    if (tape == nullptr) {
        if (why.empty()) why = NO_TAPELIST;
        return FAILED;
    }
    outside_->clear();
    above_->clear();
    if (tape->get_outside() != nullptr) tape->get_outside()->copy_to(*outside_);
    if (tape->get_above() != nullptr) tape->get_above()->copy_to(*above_);

    const char* file = nullptr;
    int list = WORDS_INCLUDE_FILES;
    switch (kind) {
    case 0:
    case 1:
    case 3: file = INCLUDE_FILE; break;
    case 2:
        file = EXCLUDE_FILE;
        list = WORDS_EXCLUDE_FILES;
        break;
    default:
        fprintf(stderr, UNKNOWN_KIND, kind);
        // An unknown kind ends the whole process, before a list file has been touched.
        exit(UNKNOWN_KIND_EXIT);
    }

    // A list file holds one name a line: a name with a line break in it
    // cannot be told to the archiver and is left aside.
    std::string plain, wild;
    int names = 0;
    key_pattern* pattern = tape->get_pattern();
    for (int i = 0; const char* name = tape->get(i); ++i) {
        const std::string text = name;
        // Written as it is, "a\nb" would be read back as the two names "a" and "b".
        if (text.find('\n') != std::string::npos || text.find('\r') != std::string::npos) {
            outside_->add(format_text(LINE_BREAK_NAME, text.c_str()).c_str());
            continue;
        }
        // Counts plain and wildcard names together, so a request made only of wildcards still ends
        // in WRITTEN.
        ++names;
        // Only kind 0 splits the names. For other kinds, or without a pattern, names with
        // wildcards go into the plain file unchanged.
        const bool wildcard = kind == 0 && pattern != nullptr && !pattern->is_literal(name, nullptr);
        (wildcard ? wild : plain) += text + "\n";
    }

    const std::string machine = op.get_machine();
    const std::string path = op.catalog_path(file, false);
    // The file is written even when the text is empty, which replaces a list left by an earlier
    // run.
    const int written = write_list_file(machine, path, plain);
    if (written != 0) {
        why = written == 1 ? format_text(CANNOT_OPEN, machine.c_str(), path.c_str()) : NOT_WRITTEN;
        return FAILED;
    }
    op.remember_list_file(machine, path);
    if (names > 0) op.add_flist((machine + ":" + path).c_str(), list);

    if (kind == 0) {
        const std::string wild_path = op.catalog_path(WILD_FILE, false);
        const int wild_written = write_list_file(machine, wild_path, wild);
        if (wild_written != 0) {
            why = wild_written == 1 ? format_text(CANNOT_OPEN, machine.c_str(), wild_path.c_str()) : WILD_NOT_WRITTEN;
            return FAILED;
        }
        op.remember_list_file(machine, wild_path);
        // The wildcard file is made on every run of kind 0, but it enters the word list only if it
        // holds a name.
        if (!wild.empty()) op.add_flist((machine + ":" + wild_path).c_str(), WORDS_INCLUDE_WILD);
    }

    if (names > 0) return WRITTEN;
    // The reason is filled in for kind 2 as well, although NOTHING_TO_EXCLUDE is a milder result
    // than FAILED.
    why = NOTHING_FOUND;
    return kind == 2 ? NOTHING_TO_EXCLUDE : FAILED;
}
