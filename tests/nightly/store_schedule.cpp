// vorn-store-schedule NAME [KEY=VALUE...]: test equipment (never staged)
// that stores the scheduled job NAME as the scheduler's dialogs would, for
// the tests and the demo. A key beginning SCHJ_ is the scheduled job's
// own, SCHENT_ its schedule entry's, any other is set in its three jobs.
// Saving puts the entry's line into root's crontab (when SCHENT_ENABLED is
// a true word). Exit status 0, 1 when a save failed, 2 for a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "schjob/scheduledjob.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        fprintf(stderr, "usage: vorn-store-schedule NAME [KEY=VALUE...]\n");
        return 2;
    }
    scheduledjob* schedule = scheduledjob::get_scheduledjob(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const char* equals = strchr(argv[i], '=');
        if (equals == nullptr || equals == argv[i]) {
            fprintf(stderr, "vorn-store-schedule: '%s' is no KEY=VALUE\n", argv[i]);
            pconfig::free_pconfig(schedule);
            return 2;
        }
        const std::string key(argv[i], static_cast<size_t>(equals - argv[i]));
        if (key.rfind("SCHJ_", 0) == 0)
            schedule->set_value(key.c_str(), equals + 1);
        else if (key.rfind("SCHENT_", 0) == 0)
            schedule->set_schent_value(key.c_str(), equals + 1);
        else
            schedule->set_job_value(key.c_str(), equals + 1);
    }
    const int saved = schedule->save();
    if (saved != 0)
        fprintf(stderr, "vorn-store-schedule: '%s' was not stored completely\n", argv[1]);
    pconfig::free_pconfig(schedule);
    return saved != 0 ? 1 : 0;
}
