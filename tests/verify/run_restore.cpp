// vorn-run-restore [options] JOB [NAME...]: test equipment that restores
// from the medium of a stored job's resource as the configuration dialogs
// start a restore: the operation made for the job with VJOB_OPERATION
// RESTORE, the dialog's switches set on it, the names (absolute paths as
// they were backed up; none: everything) as its include list, and a
// progress callback that loads every medium asked for and prints status
// texts, restored files and questions with the answer given. Then the
// summary is composed as text and printed, its subject last. The exit
// status is the operation's.
//
//   -root DIR   restore below DIR instead of the archive's directory
//   -keep       not destructive: files that exist are kept
//   -ffr        fast restore through the block list
//   -abort      answer the first button ("Abort") to every question
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "archop/archop.h"
#include "archop/op_event.h"
#include "job/vjob.h"
#include "jobrun/operations.h"
#include "names/namelist.h"
#include "opclass/archop_rst.h"
#include "summary/vorn_summary.h"

namespace {

bool abort_questions = false;

int print_progress(op_event* event) {
    if (event->first_volume_request || event->next_volume_request) {
        event->loaded = 1;
        return 0;
    }
    if (event->question != nullptr) {
        event->question->answer = abort_questions ? 0 : event->question->preset;
        printf("  ? %s -> %s\n", event->question->text != nullptr ? event->question->text : "",
               event->question->answer == 0 ? event->question->first : event->question->second);
    } else if (event->file != nullptr && event->file->done) {
        printf("  %s\n", event->file->name);
    } else if (event->message != nullptr && event->message->text[0] != '\0') {
        printf("  [%s]\n", event->message->text);
    }
    fflush(stdout);
    return 0;
}

int usage() {
    fprintf(stderr, "usage: vorn-run-restore [-root dir] [-keep] [-ffr] [-abort] job-id [name...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* root = nullptr;
    bool keep = false, fast = false;
    int at = 1;
    for (; at < argc && argv[at][0] == '-'; ++at) {
        if (strcmp(argv[at], "-root") == 0 && at + 1 < argc)
            root = argv[++at];
        else if (strcmp(argv[at], "-keep") == 0)
            keep = true;
        else if (strcmp(argv[at], "-ffr") == 0)
            fast = true;
        else if (strcmp(argv[at], "-abort") == 0)
            abort_questions = true;
        else
            return usage();
    }
    if (at >= argc) return usage();
    vjob* job = vjob::get_vjob(argv[at]);
    if (job == nullptr || job->is_persistent() == 0) {
        fprintf(stderr, "vorn-run-restore: no stored job '%s'\n", argv[at]);
        return 2;
    }
    register_operation_classes();
    job->set_value(vjob::KEY_OPERATION, "RESTORE");
    vorn_summary* summary = job->get_summary();
    summary->set_title("Restore");
    summary->set_job(job);
    archop* operation = archop::make(job, summary);
    auto* restore = dynamic_cast<archop_rst*>(operation);
    if (restore == nullptr) {
        fprintf(stderr, "vorn-run-restore: no restore made for '%s'\n", argv[at]);
        return 2;
    }
    unixlist names("/");
    for (++at; at < argc; ++at) names.add(argv[at]);
    restore->set_include_list(names.count() > 0 ? &names : nullptr);
    restore->set_root(root);
    restore->set_destructive(keep ? 0 : 1);
    restore->set_fast_restore(fast ? 1 : 0);
    job->set_resources(operation);
    const int result = operation->perform(print_progress);
    delete operation;

    std::string path;
    job->make_log_path(path, "vorn_summary.log", nullptr);
    summary->set_format(0, 0, 0, 0, nullptr);
    summary->set_work_file(path.c_str());
    summary->compose(path);
    std::ifstream in(path);
    std::cout << in.rdbuf();
    std::cout << summary->subject() << std::endl;
    pconfig::free_pconfig(job);
    return result;
}
