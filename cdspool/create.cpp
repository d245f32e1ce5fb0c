// -n and -N: a new spool pipe with its state record.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "messages.h"
#include "operations.h"
#include "spool_output.h"

void create_pipe(spool_files& files, const std::string& resource, int media_type, long volume_kb) {
    const char* program = files.program().c_str();
    int fd = open(files.dat().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (fd < 0) {
        fprintf(stderr, msg::CANNOT_CREATE_DAT, program);
        spool_finish(SPOOL_STATE_FAILED);
    }
    close(fd);
    unlink(files.run().c_str());  // a run of a pipe of this name before is not this pipe's
    if (mknod(files.pipe().c_str(), S_IFIFO, 0) != 0) {
        fprintf(stderr, msg::CANNOT_MAKE_PIPE, program, files.pipe().c_str(), strerror(errno));
        unlink(files.dat().c_str());
        spool_finish(SPOOL_STATE_FAILED);
    }
    files.state.resource = resource;
    files.state.media_type = media_type;
    // The field is 32 bits wide; no medium comes near its limit in KB.
    files.state.volume_size = volume_kb < 0 ? 0 : volume_kb > INT_MAX ? INT_MAX : int(volume_kb);
    if (!files.save()) {
        unlink(files.pipe().c_str());
        unlink(files.dat().c_str());
        unlink(files.lck().c_str());
        spool_finish(SPOOL_STATE_FAILED);
    }
    printf(msg::PIPE, files.pipe().c_str());
    spool_finish(SPOOL_OK);
}
