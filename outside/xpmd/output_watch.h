// The archiver's output read by a job that was killed: a child of the front
// program, made just before the archiver replaces the front program, sees
// the reader of standard output go and ends the archiver, which otherwise
// ran on to its end (it ignores broken pipes) or waited for ever.
#pragma once

// When standard output is a pipe: starts the watch. It holds nothing open
// but standard output, ends with the archiver (its death signal), and when
// the pipe loses its reader first it sends the archiver SIGTERM, then, when
// the archiver has not ended after a grace period, SIGKILL to every process
// left in the archiver's process group.
void start_output_watch();
