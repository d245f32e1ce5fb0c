// Sending a job's reports, and the job block of its summary.
#include "job/vjob.h"
#include "logger/logger.h"
#include "notify/notifier.h"

// Returns 1 with nothing sent when there is no summary, else 0 whatever became of the sending. A
// failed job goes to the KEY_MAILFAIL list on top of the KEY_MAILTO list, not instead of it, and
// printing follows the same pattern.
int vjob::send_reports()
{
    if (!summary_)
        return 1;
    const bool failed = summary_->failed();
    const char* machine = get_machine();
    the_logger.log(2, "Mailing Summary (If Configured)");
    notify_recipients(get_value(KEY_MAILTO), notifier::KIND_EMAIL, summary_.get(), machine);
    if (failed) {
        the_logger.log(2, "Mailing Failure Report (If Configured)");
        notify_recipients(get_value(KEY_MAILFAIL), notifier::KIND_EMAIL, summary_.get(), machine);
    }
    the_logger.log(2, "Printing Summary (If Configured)");
    notify_recipients(get_value(KEY_PRINTTO), notifier::KIND_PRINTER, summary_.get(), machine);
    if (failed)
        notify_recipients(get_value(KEY_PRINTFAIL), notifier::KIND_PRINTER, summary_.get(), machine);
    return 0;
}

// A null job leaves the summary's job block as it was.
void vorn_summary::set_job(vjob* job)
{
    if (job != nullptr)
        set_job_block(*job, job->get_vsequence());
}
