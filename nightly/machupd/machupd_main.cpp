// The program vorn.machupd, and the step from the host rename to the
// rescheduling in a fresh process.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machupd/machupd.h"
#include "machupd/texts.h"

using namespace machupd_text;

int start_rescheduling(const char* program)
{
    fflush(nullptr);
    execl(program != nullptr ? program : PROGRAM_PATH, PROGRAM_NAME, OPT_RESCHEDULE, static_cast<char*>(nullptr));
    fputs(NO_RESCHEDULE, stderr);
    return 1;
}

void machupd_main(const char* arg)
{
    int status;
    if (arg != nullptr && strcmp(arg, OPT_RESCHEDULE) == 0) {
        status = reschedule_entries();
    } else {
        host_rename_request request;
        request.old_host = arg;
        status = rename_host(request);
        if (status == 0)
            status = start_rescheduling();
    }
    fflush(nullptr);
    exit(status);
}
