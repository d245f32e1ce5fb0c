// What the job tests share: the records of one backup road (a domain over a
// sample tree, its sequence, a job on a resource) stored as files, the tree
// with old times (so that a later change is the only thing newer than a
// master), a run of vorn-run-job in a process of its own as the job runner
// would run it, and readers of what a run leaves: the sequence's entries,
// the archive's members and label, the files a run must not leave behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "label/label.h"
#include "local_records.h"
#include "testsupport.h"

namespace jobtest {

inline const std::string VORN = "/usr/lib/vorn/bin/vorn";
inline const std::string LISTS = "/usr/lib/vorn/lists";
inline const std::string SCRIPTS = "/usr/lib/vorn/system/tmp";
inline const std::string OLD_TIME = "2020-01-02 03:04:05";

inline std::string run_job_program() { return vorntest::binary_dir() + "/tests/jobrun/vorn-run-job"; }

// The record directories and the places a run writes to.
inline void set_up_machine() {
    vorntest::set_up_local_records({"vdomain", "vsequence", "vjob", "asyncn", "defaults"});
    vorntest::sh("mkdir -p /usr/lib/vorn/system/pipes /usr/lib/vorn/system/locks /usr/lib/vorn/system/tmp /usr/lib/vorn/tmp " + LISTS);
}

// A record file of NAME=value lines, each value single-quoted as a shell
// variable file has it.
inline std::string record_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) {
        const size_t equals = l.find('=');
        std::string value = l.substr(equals + 1), quoted = "'";
        for (char ch : value) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        text += l.substr(0, equals) + "=" + quoted + "'\n";
    }
    return text;
}
inline void store_record(const std::string& group_name, const std::vector<std::string>& lines) {
    vorntest::write_file(vorntest::user_record_file(group_name), record_text(lines));
}

// A tree of files, a link, a symbolic link and an empty directory, every
// time set back to OLD_TIME.
inline std::string tree_commands(const std::string& root) {
    return "rm -rf '" + root + "' && mkdir -p '" + root + "/docs/deep' '" + root + "/empty' && cd '" + root +
                 "' && echo 'first file' > a.txt && seq 1 5000 > docs/numbers.txt"
                 " && head -c 70000 /dev/urandom > docs/deep/data.bin && ln a.txt docs/a-link"
                 " && ln -s ../a.txt docs/a-sym && chmod 640 docs/numbers.txt"
                 " && find . -exec touch -h -d '" + OLD_TIME + "' {} +";
}
inline void make_tree(const std::string& root) { ASSERT_EQ(vorntest::sh(tree_commands(root)).status, 0); }

// The domain "site" over root (include names as given) and the sequence
// "daily" of it, with no backup recorded.
inline void store_domain_and_sequence(const std::string& root, const std::string& include) {
    store_record("vdomain/site", {"VDOM_ROOTDIR=" + root, "VDOM_INCLUDE=" + include});
    store_record("vsequence/daily", {"VSEQ_VDOMAIN=vdomain/site"});
}

// The job of the sequence "daily", no verify, with its keys.
inline void store_job_record(const std::string& job, const std::vector<std::string>& job_keys) {
    std::vector<std::string> keys{"VJOB_VSEQUENCE=vsequence/daily", "VJOB_VERIFY=NONE"};
    keys.insert(keys.end(), job_keys.begin(), job_keys.end());
    store_record("vjob/" + job, keys);
}

// A run of the job as the job runner does it, in a process of its own.
inline vorntest::run_result run_job(const std::string& job, const std::vector<std::string>& options = {"-q"},
                                    const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv{run_job_program()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("vjob/" + job);
    return vorntest::run(argv, "", env);
}

// A value of the sequence's record file ("" when unset).
inline std::string sequence_value(const std::string& key) {
    const std::string text = vorntest::read_file(vorntest::user_record_file("vsequence/daily"));
    const std::string start = key + "=";
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind(start, 0) == 0) return line.substr(start.size());
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "";
}

// The member names of an archive, as its listing gives them.
inline std::vector<std::string> members(const std::string& archive) {
    const vorntest::run_result r = vorntest::run({VORN, "tf", archive});
    std::vector<std::string> names;
    for (size_t at = 0; at < r.out.size();) {
        const size_t end = r.out.find('\n', at);
        std::string line = r.out.substr(at, end - at);
        const size_t comma = line.rfind(", ");
        if (comma != std::string::npos && line.find(" blocks", comma) != std::string::npos) names.push_back(line.substr(0, comma));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return names;
}

// The label of the archive's first member.
inline bool first_label(const std::string& archive, archive_label& label) {
    const std::string bytes = vorntest::read_file(archive).substr(0, LABEL_AREA_SIZE);
    return parse_label_block(label, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<long>(bytes.size())) == 0;
}

// Files a finished run must have removed: environment scripts, label and
// list files of the job.
inline std::string leftovers_command(const std::string& job) {
    return "ls " + SCRIPTS + "; cd " + LISTS + "/" + job +
           " 2>/dev/null && ls Vornsafe.lbl include_files.lst exclude_files.lst include_wild.lst 2>/dev/null";
}
inline std::string leftovers(const std::string& job) { return vorntest::sh(leftovers_command(job)).out; }

}  // namespace jobtest
