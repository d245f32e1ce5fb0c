// vorn-run-job JOB: test equipment that runs one stored job the way the
// unattended job runner does, for the tests and the demo: the job's run
// with a progress callback that prints status texts and archived files and
// loads every medium asked for; a promotion the run asks for is followed
// (the job runs again with the stronger type); then the summary is
// composed as text into vorn_summary.log in the job's directory and
// printed, its subject last. The exit status is the job's result.
//
// -q leaves out the archived files; -1 runs the job once and names the
// promotion it asked for ("Promotion Asked: Master (overwrite 0)").
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "archop/op_event.h"
#include "job/vjob.h"
#include "records/backup_types.h"
#include "summary/vorn_summary.h"

namespace {

bool quiet = false;
bool once = false;

int print_progress(op_event* event) {
    if (event->first_volume_request || event->next_volume_request) {
        event->loaded = 1;
        return 0;
    }
    if (event->question != nullptr) {
        printf("  ? %s -> %s\n", event->question->text != nullptr ? event->question->text : "",
               event->question->preset == 0 ? event->question->first : event->question->second);
        event->question->answer = event->question->preset;
        return 0;
    }
    if (event->file != nullptr && event->file->done && !quiet) {
        printf("  %s\n", event->file->name);
    } else if (event->message != nullptr && event->message->text[0] != '\0') {
        printf("  [%s]\n", event->message->text);
    }
    fflush(stdout);
    return 0;
}

const char* type_word(int type) {
    switch (type) {
    case BACKUP_MASTER: return "MASTER";
    case BACKUP_DIFFERENTIAL: return "DIFFERENTIAL";
    default: return "INCREMENTAL";
    }
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (strcmp(argv[first], "-q") == 0)
            quiet = true;
        else if (strcmp(argv[first], "-1") == 0)
            once = true;
        else
            break;
    }
    if (argc != first + 1) {
        fprintf(stderr, "usage: vorn-run-job [-q] [-1] job-id\n");
        return 2;
    }
    vjob* job = vjob::get_vjob(argv[first]);
    if (job == nullptr || job->is_persistent() == 0) {
        fprintf(stderr, "vorn-run-job: no stored job '%s'\n", argv[first]);
        return 2;
    }
    job->get_summary()->set_title("Unattended Backup");
    int result = job->run(print_progress);
    int promoted = -1;
    const int asked = job->get_promotion(&promoted) ? 1 : 0;
    if (result != 0 && asked && once) {
        int overwrite = job->get_promotion_overwrite();
        printf("Promotion Asked: %s (overwrite %d)\n", backup_type_name(promoted), overwrite);
    } else if (result != 0 && asked) {
        const char* from = job->get_value(vjob::KEY_BACKUP);
        int from_type = from != nullptr && strcmp(from, "DIFFERENTIAL") == 0 ? BACKUP_DIFFERENTIAL
                        : from != nullptr && strcmp(from, "INCREMENTAL") == 0 ? BACKUP_INCREMENTAL
                                                                              : BACKUP_MASTER;
        printf("Automatically Promoting %s To %s\n", backup_type_name(from_type), backup_type_name(promoted));
        const std::string reason = job->get_promotion_reason();
        job->new_summary();
        job->get_summary()->set_title("Unattended Backup");
        job->get_summary()->set_promotion(from_type, promoted, reason);
        job->set_value(vjob::KEY_BACKUP, type_word(promoted));
        result = job->run(print_progress);
    }
    job->send_reports();
    std::string path;
    job->make_log_path(path, "vorn_summary.log", nullptr);
    vorn_summary* summary = job->get_summary();
    summary->set_format(0, 0, 0, 0, nullptr);
    summary->set_work_file(path.c_str());
    summary->compose(path);
    std::ifstream in(path);
    std::cout << in.rdbuf();
    std::cout << summary->subject() << std::endl;
    pconfig::free_pconfig(job);
    return result;
}
