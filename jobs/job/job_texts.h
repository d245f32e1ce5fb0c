// Every text of the job and its run: operator log lines, status texts of
// the job's status record and the prompt of a verify without callback. One
// table, so that a line seen in a log or a status is found here.
#pragma once

namespace job_text {

// The status record.
inline constexpr char NEXUS_ID[] = "%s:asyncn/%s";
inline constexpr char NOT_RUNNING[] = "Job Not Running";
inline constexpr char INITIALIZING[] = "Job Initializing...";
inline constexpr char COMPLETED[] = "Job Completed Succesfully";
inline constexpr char FAILED_WITH[] = "Job Failed, Exit Code Is %d";

// The run.
inline constexpr char BEGINNING[] = "Beginning Vornsafe Job %s";
inline constexpr char MISSING_SEQUENCE[] = "Job Missing Sequence";
inline constexpr char MISSING_DOMAIN[] = "Job Missing Domain";
inline constexpr char START_SCRIPT_FAILED[] = "Job Start Script Exited With Nonzero Status";
inline constexpr char OPERATION_FAILED[] = "Operation Failed";
inline constexpr char NO_OPERATION[] = "Operation %s Could Not Be Made";
inline constexpr char FAIL_SCRIPT_FAILED[] = "Job Fail Script Exited With Nonzero Status";
inline constexpr char PASS_SCRIPT_FAILED[] = "Job Pass Script Exited With Nonzero Status";
inline constexpr char COMPLETED_LOG[] = "Job Completed Successfully";
inline constexpr char VERIFY_PROMPT[] = "\nPress Enter To Begin The Verify\n";
inline constexpr char SCRIPT_RETURNED[] = "Command '%s' Returned %d!";

// Operation words and step words.
inline constexpr char BACKUP[] = "BACKUP";
inline constexpr char VERIFY[] = "VERIFY";
inline constexpr char YES[] = "YES";
inline constexpr char NO[] = "NO";
inline constexpr char NONE[] = "NONE";
inline constexpr char ALWAYS[] = "ALWAYS";
inline constexpr char PASS[] = "PASS";

}  // namespace job_text
