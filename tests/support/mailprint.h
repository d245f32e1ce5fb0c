// Real mail and print delivery inside the sandbox, for tests that check
// what a notifier sent (see mailprint.sh beside this file): mail goes
// through exim4 into /var/mail/<mailbox>, print jobs through cupsd and lp
// into files of a directory.
#pragma once

#include <string>
#include <vector>

namespace vorntest {

// Local mail delivery to these mailboxes (mail to any other is refused).
void start_mail(const std::vector<std::string>& mailboxes = {"root"});
// The messages of an mbox file, each from its "From " line on.
std::vector<std::string> mbox_messages(const std::string& mailbox);
// Waits until the mailbox holds at least count messages (generous
// timeout); returns them.
std::vector<std::string> wait_for_mail(const std::string& mailbox, size_t count);
// Waits until exim has nothing left to deliver, so a mailbox that holds no
// message really got none.
void wait_mail_settled();

// Starts cupsd with the default queue; returns the directory that
// receives each printed job as a file "job-<id>".
std::string start_printer(const std::string& queue = "vornprn");
// The printed jobs, oldest first.
std::vector<std::string> printed_jobs(const std::string& directory);
// Waits until at least count jobs were printed; returns them.
std::vector<std::string> wait_for_printed(const std::string& directory, size_t count);
// Waits until the print queue is empty.
void wait_print_settled();

}  // namespace vorntest
