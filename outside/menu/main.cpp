// vornmenu: the menu program for attended work on this machine.
//
//   vornmenu                 the full-screen menu (a terminal of at least
//                            80 x 24): schedules, resources, domains,
//                            sequences, notifiers, and Schedule:Acknowledge
//                            All for the jobs that wait for a new medium
//   vornmenu -list           the questions waiting jobs ask, one a line
//   vornmenu -acknowledge    answers every waiting new-medium request: the
//                            medium is in place, the job goes on
//   vornmenu -abort          answers every one with Abort: the job gives up
//   vornmenu -set ID KEY=VALUE...
//                            stores a scheduled job (schj/NAME, with its
//                            jobs and crontab line), a backup domain
//                            (vdomain/NAME), a sequence (vsequence/NAME) or
//                            a job (vjob/NAME) with those values, as the
//                            dialogs would
//
// Exit status 0; 1 when a waiting job could not be answered (it no longer
// reads its channel), a record could not be stored or the terminal cannot
// be used; 2 for a usage error.
// The installer takes a menu program of at most 9999 bytes for the script
// that continues an unfinished installation, so this one never is.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acknowledge.h"
#include "base/base.h"
#include "curses/display.h"
#include "entry/entry.h"
#include "menu_screen.h"
#include "store_record.h"
#include "toolkit/display.h"
#include "toolkit/toolkit.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: vornmenu [-list | -acknowledge | -abort | -set ID KEY=VALUE...]\n");
    return 2;
}

int list()
{
    for (const waiting_question& q : waiting_questions())
        std::printf("%s: %s [%s / %s]\n", q.job.c_str(), q.question.c_str(), q.yes_text.c_str(), q.no_text.c_str());
    return 0;
}

int answer_all(bool yes)
{
    std::string lines;
    bool failed = false;
    const int answered = acknowledge_all(yes, lines, failed);
    std::fputs(lines.c_str(), stdout);
    std::printf("vornmenu: %d waiting job%s answered\n", answered, answered == 1 ? "" : "s");
    return failed ? 1 : 0;
}

int store(int argc, char** argv)
{
    std::string error;
    const int stored = store_record(argv[2], std::vector<std::string>(argv + 3, argv + argc), error);
    if (stored != 0)
        std::fprintf(stderr, "vornmenu: %s\n", error.c_str());
    return stored;
}

}  // namespace

int installer_main(int argc, char** argv)
{
    init_base_config(nullptr);
    if (argc >= 3 && std::strcmp(argv[1], "-set") == 0)
        return store(argc, argv);
    if (argc > 2)
        return usage();
    if (argc == 2) {
        if (std::strcmp(argv[1], "-list") == 0)
            return list();
        if (std::strcmp(argv[1], "-acknowledge") == 0)
            return answer_all(true);
        if (std::strcmp(argv[1], "-abort") == 0)
            return answer_all(false);
        return usage();
    }
    if (k_init(1, argv, curses_display_ops()) != 0)
        return 1;
    const int result = run_menu_screen();
    k_display.current->shutdown();
    return result;
}
