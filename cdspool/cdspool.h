// vorn.cdspool: the CD/DVD spooler. The archiver writes an archive into a
// spool pipe (a named pipe); a background spooler buffers it in memory or
// on disk and feeds the resource's recording command. Every call is a
// short process answering NAME="value" lines on standard output and
// exiting with the status of its last line, CDS_RETCODE:
//
//   -n [mach:]resource [mt volsz]           new pipe in VORNLOCK; CDS_PIPE
//   -N [mach:]resource [mach:]pipe [mt volsz] new pipe of that name; CDS_PIPE
//   -e [mach:]pipe      start the spooler; 0 once it runs
//   -w [mach:]pipe      wait for the spooler to end; its totals and error
//   -t [mach:]pipe      report and remove the pipe and its files
//   -r resource pipe [mt volsz]  run the resource's read command into a new pipe
//   -R pipe             release and remove a read pipe
//
// mt is the resource's command slot, volsz the volume size in KB (0: the
// resource's). A resource or pipe on another machine is served by the same
// call there, through the command runner. Totals (after -w and -t):
// CDS_TOTRECV, CDS_TOTWRITTEN (KB), CDS_BURNRATE (bytes per second),
// CDS_BUFAVG, CDS_BUFMIN (ring fill, percent), CDS_MESSAGE. Status codes
// and texts: messages.h; the state record: spool_state.h. Standard error
// and trace lines go to /usr/cdspool.err when CDSPOOL_DEBUG contains
// "enable".
#pragma once

int cdspool_main(int argc, char** argv);
