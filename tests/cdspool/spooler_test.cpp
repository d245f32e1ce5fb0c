// The spooler between an archive written into the pipe and a real
// recording program: xorrecord writing a stdio: image file, plain shell
// recorders, and recorders that fail in each way a drive can.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "spool_fixture.h"

using namespace spooltest;
using vorntest::sh;

namespace {

class Spooler : public ::testing::Test {
protected:
    void SetUp() override {
        init_base_config();
        dir = vorntest::make_temp_dir();
        pipe = dir + "/spool";
    }

    // -N and -e on the pipe for a resource (slot and volume size given).
    void begin(const std::string& slot_and_size = "3 0", const std::string& res = "cd0") {
        answer a = spool("-N localhost:" + res + " localhost:" + pipe + " " + slot_and_size);
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(a["CDS_PIPE"], pipe);
        a = spool("-e " + pipe);
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(a.out, "CDS_RETCODE=\"0\"\n");
    }

    // Writes the file into the pipe as an archiver does; the writer may be
    // cut off by a failing spooler.
    void write_stream(const std::string& file) { sh("cat " + file + " > " + pipe); }

    // -w, then -t, which must leave no file behind.
    answer finish() {
        answer w = spool("-w " + pipe);
        answer t = spool("-t " + pipe);
        EXPECT_EQ(t.status, 0) << "-w took the error";
        for (const char* f : {"", ".dat", ".lck"}) EXPECT_EQ(access((pipe + f).c_str(), F_OK), -1) << f;
        return w;
    }

    // One whole medium: the resource saved, the stream spooled, the result.
    answer record(const writer& w, const std::string& stream) {
        save(w);
        begin("3 0", w.name);
        write_stream(stream);
        return finish();
    }

    long file_size(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
    }

    std::string dir, pipe;
};

TEST_F(Spooler, ArchiveThroughXorrecordIntoAnImageFile) {
    const std::string image = dir + "/cd.img";
    writer w;
    w.wcmd = "xorrecord -v dev=stdio:" + image + " -waiti -";
    save(w);
    ASSERT_EQ(sh("mkdir -p " + dir + "/src/d && head -c 700000 /dev/urandom > " + dir +
                 "/src/d/big && echo small > " + dir + "/src/small && ln -s small " + dir + "/src/link")
                  .status,
              0);
    begin();
    // The real archiver writes into the spool pipe as its device.
    vorntest::run_result v = sh("cd " + dir + " && " + VORN + " cvf " + pipe + " src");
    ASSERT_EQ(v.status, 0) << v.err;
    answer a = finish();
    EXPECT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(a["CDS_RETCODE"], "0");
    EXPECT_EQ(a["CDS_MESSAGE"], "");
    const long kb = std::stol(a["CDS_TOTRECV"]);
    EXPECT_EQ(a["CDS_TOTWRITTEN"], a["CDS_TOTRECV"]);
    EXPECT_GE(kb, 700000 / 1024);

    // The image holds the whole archive (xorrecord pads the track with
    // zeros), and xorriso reads it back as a written disc.
    EXPECT_GE(file_size(image), kb * 1024);
    vorntest::run_result toc = sh("xorriso -indev stdio:" + image + " -toc 2>&1");
    EXPECT_NE(toc.out.find("Media summary: 1 session"), std::string::npos) << toc.out;
    vorntest::run_result x = sh("mkdir " + dir + "/back && cd " + dir + "/back && " + VORN + " xvf " + image);
    EXPECT_EQ(x.status, 0) << x.err;
    EXPECT_EQ(sh("diff -r --no-dereference " + dir + "/src " + dir + "/back/src").status, 0);
}

TEST_F(Spooler, StreamEqualsWhatTheRecorderWrote) {
    const struct {
        const char* what;
        long bytes;
        long cdwbuf;
        bool hdbuf;
        int type;
        int slot;
    } cases[] = {
        // Shorter than the ring: the recorder starts at the end of input,
        // and the fill is never counted.
        {"short", 30000, 40, false, RTYPE_CDROM, 3},
        {"one byte short of a full ring", 49998, 40, false, RTYPE_CDROM, 3},
        // A ring of 50000 bytes is full at 49999: the recorder starts then.
        {"full ring", 49999, 40, false, RTYPE_CDROM, 3},
        {"ring of 49 KB", 3145728, 49, false, RTYPE_CDROM, 4},
        {"DVD slot", 5000000, 512, false, RTYPE_DVD, 7},
        {"disk buffer", 3145728, 40, true, RTYPE_CDROM, 3},
        {"empty", 0, 40, false, RTYPE_CDROM, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir + "/out", stream = dir + "/stream";
        unlink(out.c_str());
        make_stream(stream, c.bytes);
        writer w;
        w.type = c.type;
        w.slot = c.slot;
        w.wcmd = "cat > " + out;
        w.cdwbuf = c.cdwbuf;
        w.hdbuf = c.hdbuf;
        save(w);
        begin(std::to_string(c.slot) + " 0");
        write_stream(stream);
        answer a = finish();
        EXPECT_EQ(a.status, 0) << a.out;
        EXPECT_EQ(a["CDS_TOTRECV"], std::to_string(c.bytes / 1024));
        EXPECT_EQ(a["CDS_TOTWRITTEN"], std::to_string(c.bytes / 1024));
        if (c.bytes == 0) {
            EXPECT_EQ(file_size(out), -1);  // nothing to record: no recorder
            continue;
        }
        EXPECT_EQ(sh("cmp " + stream + " " + out).status, 0);
        if (c.bytes < 49999) {
            EXPECT_EQ(a["CDS_BUFMIN"], "101");
            EXPECT_EQ(a["CDS_BUFAVG"], "0");
        } else {
            EXPECT_LE(std::stoi(a["CDS_BUFMIN"]), 100);
        }
    }
}

TEST_F(Spooler, DryRunOfXorrecordWritesNothing) {
    const std::string image = dir + "/dummy.img";
    writer w;
    w.wcmd = "xorrecord -dummy dev=stdio:" + image + " -";
    make_stream(dir + "/stream", 400000);
    answer a = record(w, dir + "/stream");
    EXPECT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(a["CDS_TOTRECV"], "390");
    EXPECT_LE(file_size(image), 0);
}

TEST_F(Spooler, VolumeSizeEndsTheInput) {
    const std::string out = dir + "/out";
    writer w;
    w.wcmd = "cat > " + out;
    w.volsz = 2000;  // the resource's size counts only without one on the command line
    save(w);  // begin() below gives the volume size
    make_stream(dir + "/stream", 3000000);
    for (const char* size : {"1000", "0"}) {
        SCOPED_TRACE(size);
        begin(std::string("3 ") + size);
        write_stream(dir + "/stream");
        answer a = finish();
        const long kb = std::string(size) == "0" ? 2000 : 1000;
        EXPECT_EQ(a.status, 0) << a.out;
        EXPECT_EQ(a["CDS_TOTRECV"], std::to_string(kb));
        EXPECT_EQ(file_size(out), kb * 1024);
        EXPECT_EQ(sh("cmp -n " + std::to_string(kb * 1024) + " " + out + " " + dir + "/stream").status, 0);
    }
}

TEST_F(Spooler, RecorderFaultsAreErrorsOfTheRun) {
    const struct {
        const char* what;
        const char* wcmd;  // empty: the slot has none
        long bytes;
        int code;
        const char* message;
    } cases[] = {
        {"exits 3 while data flows", "head -c 70000 >/dev/null; exit 3", 2000000, 3,
         "Recording Program Reported Error 3 While Writing"},
        {"killed while data flows", "head -c 70000 >/dev/null; kill -9 $$", 2000000, 4,
         "Recording Program Exited Abnormally While Writing"},
        {"exits 0 with data left", "head -c 70000 >/dev/null; exit 0", 2000000, 4,
         "Recording Program Exited Before Taking All Data"},
        {"exits 0 without reading a short stream", "exit 0", 20000, 4,
         "Recording Program Exited Before Taking All Data"},
        {"no write command", "", 2000000, 59, "Recording Program Reported Error 59 While Writing"},
        {"no write command, short stream", "", 20000, 59,
         "Recording Program Exited with Error 59 after EOD"},
        {"exits 7 after the end of data", "cat >/dev/null; exit 7", 20000, 7,
         "Recording Program Exited with Error 7 after EOD"},
        {"killed after the end of data", "cat >/dev/null; kill -9 $$", 20000, 4,
         "Recording Program Exited Abnormally after EOD"},
    };
    make_stream(dir + "/big", 2000000);
    make_stream(dir + "/short", 20000);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writer w;
        w.name = "cd" + std::to_string(++n);  // a resource of its own: no template stays behind
        w.wcmd = c.wcmd;
        answer a = record(w, dir + (c.bytes > 50000 ? "/big" : "/short"));
        EXPECT_EQ(a.status, c.code) << a.out;
        EXPECT_EQ(a["CDS_RETCODE"], std::to_string(c.code));
        EXPECT_EQ(a["CDS_MESSAGE"], c.message);
        EXPECT_NE(a["CDS_TOTRECV"], "(none)");  // the spooler lived to store its totals
    }
}

TEST_F(Spooler, DiskBufferFaults) {
    // The buffer starts the recorder only after the archiver closed the pipe.
    const std::string done = dir + "/writer-done", out = dir + "/out";
    make_stream(dir + "/stream", 1500000);
    writer w;
    w.wcmd = "test -e " + done + " && cat > " + out;
    w.hdbuf = true;
    save(w);
    begin();
    sh("{ cat " + dir + "/stream; touch " + done + "; } > " + pipe);
    answer a = finish();
    EXPECT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(sh("cmp " + dir + "/stream " + out).status, 0);

    // A buffer file name where another file is linked: the link is
    // replaced, never followed, and the buffer is gone afterwards.
    const std::string victim = dir + "/victim", named = dir + "/hdbuf";
    vorntest::write_file(victim, "keep me\n");
    ASSERT_EQ(symlink(victim.c_str(), named.c_str()), 0);
    unlink(done.c_str());
    w.wcmd = "cat > " + out;
    w.hdbuf_fname = named;
    a = record(w, dir + "/stream");
    EXPECT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(vorntest::read_file(victim), "keep me\n");
    EXPECT_EQ(access(named.c_str(), F_OK), -1);
    EXPECT_EQ(sh("cmp " + dir + "/stream " + out).status, 0);

    // A full disk is an error, not a short disc.
    ASSERT_EQ(sh("mkdir " + dir + "/small && mount -t tmpfs -o size=256k tmpfs " + dir + "/small").status, 0);
    w.hdbuf_fname = dir + "/small/buffer";
    a = record(w, dir + "/stream");
    EXPECT_EQ(a.status, 50);
    EXPECT_EQ(a["CDS_MESSAGE"], "Error Writing to Recording Program!");

    // A recorder that fails during the replay.
    w.hdbuf_fname = "";
    w.wcmd = "head -c 5000 >/dev/null; exit 0";
    a = record(w, dir + "/stream");
    EXPECT_EQ(a.status, 4);
    EXPECT_EQ(a["CDS_MESSAGE"], "Recording Program Exited Early During HD Buffer.");

    // A buffer file that cannot be made.
    w.hdbuf_fname = dir + "/no/such/dir/buffer";
    a = record(w, dir + "/stream");
    EXPECT_EQ(a.status, 116);
    EXPECT_EQ(a["CDS_MESSAGE"], "Could Not Start Recording Progoram");
}

TEST_F(Spooler, WaitReturnsWhenTheArchiverNeverOpensThePipe) {
    writer w;
    w.wcmd = "cat > " + dir + "/out";
    save(w);
    begin();
    answer a = finish();
    EXPECT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(a["CDS_TOTRECV"], "0");
}

// A spooler that is killed or crashes is a failure of the medium, whether
// it still waited for the archiver, was streaming, or fed the recorder the
// last of an archive the archiver had finished writing; -w and -t each
// tell it. The recorder is xorrecord writing an image file: after the
// spooler's death it sees end of input and closes a short disc.
TEST_F(Spooler, ADeadSpoolerIsNoWrittenMedium) {
    enum point { waiting, streaming, fed };
    const struct {
        const char* what;
        point at;
        const char* signal;
        const char* collector;
    } cases[] = {
        {"killed waiting for the archiver", waiting, "KILL", "-w"},
        {"terminated waiting for the archiver", waiting, "TERM", "-t"},
        {"killed while streaming", streaming, "KILL", "-t"},
        {"terminated while streaming", streaming, "TERM", "-w"},
        {"killed after the archiver finished", fed, "KILL", "-w"},
        {"terminated after the archiver finished", fed, "TERM", "-t"},
    };
    make_stream(dir + "/big", 2000000);
    make_stream(dir + "/short", 40000);  // shorter than the ring: all in before the recorder starts
    // Waits (60 s at most) until the file exists.
    auto wait_file = [](const std::string& file) {
        return sh("for i in $(seq 600); do [ -e " + file + " ] && exit 0; sleep 0.1; done; exit 1").status == 0;
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = dir + "/" + std::to_string(++n);
        const std::string image = tag + ".img", paused = tag + ".paused", go = tag + ".go", done = tag + ".done";
        writer w;
        // The recorder takes a first part, says so, and the rest once let go.
        w.wcmd = "{ head -c 10000 && touch " + paused + " && while [ ! -e " + go + " ]; do sleep 0.1; done; cat; } | "
                 "xorrecord dev=stdio:" + image + " -waiti - >/dev/null 2>&1; touch " + done;
        save(w);
        begin();
        if (c.at == streaming) sh("cat " + dir + "/big > " + pipe + " 2>/dev/null &");
        if (c.at == fed) write_stream(dir + "/short");
        if (c.at != waiting) {
            ASSERT_TRUE(wait_file(paused));
        }

        // The spooler leads a process group of its own.
        const vorntest::run_result pid = sh("for p in $(pgrep -xf '" + SPOOL + " -e " + pipe + "'); do"
                                            " [ \"$(ps -o pgid= -p $p | tr -d ' ')\" = $p ] && echo $p; done");
        ASSERT_NE(pid.out, "");
        const std::string spooler = pid.out.substr(0, pid.out.find('\n'));
        ASSERT_EQ(sh("kill -" + std::string(c.signal) + " " + spooler).status, 0);
        sh("touch " + go);

        answer a = spool(std::string(c.collector) + " " + pipe);
        EXPECT_EQ(a.status, 7) << a.out;
        EXPECT_EQ(a["CDS_RETCODE"], "7");
        EXPECT_EQ(a["CDS_MESSAGE"], "Spooler Process " + spooler + " Ended Before It Finished Writing the Medium");
        if (std::string(c.collector) == "-w") {
            EXPECT_EQ(spool("-w " + pipe).status, 0) << "the error is reported once";
            EXPECT_EQ(spool("-t " + pipe).status, 0);
        }
        for (const char* f : {"", ".dat", ".lck", ".run"}) EXPECT_EQ(access((pipe + f).c_str(), F_OK), -1) << f;
        if (c.at != waiting) {
            EXPECT_TRUE(wait_file(done)) << "the recorder ended";
        }
    }
}

// -w without a spooler ever started on the pipe has no medium to report.
TEST_F(Spooler, WaitWithoutASpoolerIsAFailure) {
    writer w;
    w.wcmd = "cat >/dev/null";
    save(w);
    ASSERT_EQ(spool("-N cd0 " + pipe + " 3 0").status, 0);
    answer a = spool("-w " + pipe);
    EXPECT_EQ(a.status, 6) << a.out;
    EXPECT_EQ(a["CDS_MESSAGE"], "No Spooler Was Started for the Medium");
    EXPECT_EQ(spool("-t " + pipe).status, 0);
}

TEST_F(Spooler, StartReportsAnErrorTheRecordHolds) {
    writer w;
    w.wcmd = "exit 3";
    save(w);
    make_stream(dir + "/big", 2000000);
    begin();
    write_stream(dir + "/big");
    // Without -w the error stays: a new start gets it at once.
    answer e = spool("-e " + pipe);
    EXPECT_EQ(e.status, 3);
    EXPECT_EQ(e.out, "CDS_RETCODE=\"3\"\n");
    answer a = finish();
    EXPECT_EQ(a.status, 3);
}

TEST_F(Spooler, StartHandshakeNeverHangs) {
    writer w;
    w.wcmd = "cat >/dev/null";
    w.cdwbuf = 100000000000L;  // 100 TB: no such ring
    save(w);
    ASSERT_EQ(spool("-N cd0 " + pipe).status, 0);
    vorntest::run_result r =
        sh("ASAN_OPTIONS=$ASAN_OPTIONS:allocator_may_return_null=1 timeout 60 " + SPOOL + " -e " + pipe);
    EXPECT_EQ(r.status, 6);
    answer t = parse(sh("timeout 60 " + SPOOL + " -t " + pipe));
    EXPECT_EQ(t.status, 6);
    EXPECT_NE(t["CDS_MESSAGE"].find("Could Not Allocate a Spool Buffer of 102400000000000 Bytes"),
              std::string::npos)
        << t.out;

    // No process for the spooler: an error at once.
    w.cdwbuf = 40;
    save(w);
    ASSERT_EQ(spool("-N cd0 " + pipe).status, 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    // A user of this test alone: the limit counts every process of the user.
    const std::string uid = std::to_string(100000 + std::random_device()() % 1000000000);
    r = sh("timeout 60 prlimit --nproc=1 setpriv --reuid=" + uid + " --regid=" + uid + " --clear-groups " + SPOOL +
           " -e " + pipe);
    EXPECT_EQ(r.status, 6) << r.out << r.err;
    EXPECT_NE(r.err.find("cannot start the spooler process"), std::string::npos) << r.err;

    // A spooler that dies before it could tell: -e notices and ends.
    int lock = open((pipe + ".lck").c_str(), O_RDWR);
    ASSERT_GE(lock, 0);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    ASSERT_EQ(fcntl(lock, F_SETLK, &whole), 0);  // the spooler waits for it before signalling
    // The spooler is the child that leads a process group of its own (the
    // start-up may run other, short-lived children).
    r = sh(SPOOL + " -e " + pipe +
           " & e=$!; for i in $(seq 600); do for s in $(pgrep -P $e); do"
           " [ \"$(ps -o pgid= -p $s | tr -d ' ')\" = $s ] && break 2; done; sleep 0.1; done;"
           " kill -9 $s; wait $e");
    EXPECT_EQ(r.status, 127) << r.err;
    EXPECT_EQ(r.out, "CDS_RETCODE=\"127\"\n");
    close(lock);
}

}  // namespace
