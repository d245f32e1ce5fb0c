// The operator log: levels, queued contexts, the line format and the
// fall-back file, written to real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "base/base.h"
#include "logger/logger.h"
#include "testsupport.h"

using namespace vorntest;

namespace {

// Tests derived from Log create this directory, and the LogFallBack tests need it to be missing.
const char LOG_FILE[] = "/usr/lib/vorn/lists/LogFile";

// A log line "YYYY-MM-DD hh:mm:ss [name:depth] message": its parts, or
// false when the line has another form.
bool parse_line(const std::string& line, std::string& stamp, std::string& name, std::string& depth,
                std::string& message)
{
    // In this pattern d stands for a digit and other characters stand for themselves. It covers
    // the 19 characters of the stamp plus " [", so the name starts at 21.
    const std::string shape = "dddd-dd-dd dd:dd:dd [";
    if (line.size() < shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == 'd' ? !isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i])
            return false;
    // Searched from behind the stamp, which has colons of its own. An empty depth, as in
    // "[name:]", is refused below.
    const size_t colon = line.find(':', shape.size());
    const size_t close = line.find("] ", shape.size());
    if (colon == std::string::npos || close == std::string::npos || colon > close || colon + 1 == close)
        return false;
    stamp = line.substr(0, shape.size() - 2);
    name = line.substr(shape.size(), colon - shape.size());
    depth = line.substr(colon + 1, close - colon - 1);
    message = line.substr(close + 2);
    // The parts are already assigned when this fails, so use them only after a true result.
    return depth.find_first_not_of("0123456789") == std::string::npos;
}

// The messages of the log, without time stamp and program name: "depth
// message" per line.
std::string messages(const std::string& path = LOG_FILE)
{
    const std::string text = read_file(path);
    std::string out;
    size_t start = 0;
    // Takes text up to each newline; an unfinished last line is not returned.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string l = text.substr(start, end - start);
        std::string stamp, name, depth, message;
        // A malformed line stays visible in the result, so the caller's comparison fails and shows
        // it.
        out += parse_line(l, stamp, name, depth, message) ? depth + " " + message + "\n" : "BAD: " + l + "\n";
    }
    return out;
}

// The tests compare the complete log, so each one has to start without lines from another.
class Log : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running.
    void SetUp() override { ASSERT_EQ(sh("mkdir -p /usr/lib/vorn/lists").status, 0); }
};

}  // namespace

TEST_F(Log, LineFormatNameAndDepth)
{
    logger log;
    // Only the last path component is kept as the name.
    log.set_name("/usr/lib/vorn/bin/vorn.nightly");
    EXPECT_STREQ(log.get_name(), "vorn.nightly");
    // The clock is read on both sides of the call. The second may change in between, so either
    // time is accepted as the stamp.
    const time_t before = time(nullptr);
    log.log(5, "Starting %s with %d%%", "Daily", 3);
    log.begin_context();
    log.begin_context();
    log.log(100, "deep");
    log.end_context(1, 2);

    const time_t after = time(nullptr);
    const std::string text = read_file(LOG_FILE);
    const size_t newline = text.find('\n');
    ASSERT_NE(newline, std::string::npos) << text;
    std::string stamp, name, depth, message;
    ASSERT_TRUE(parse_line(text.substr(0, newline), stamp, name, depth, message)) << text;
    EXPECT_EQ(name, "vorn.nightly");
    EXPECT_EQ(depth, "0");
    EXPECT_EQ(message, "Starting Daily with 3%");
    struct tm local {};
    char expected[2][32];
    for (int i = 0; i < 2; ++i) {
        const time_t t = i == 0 ? before : after;
        localtime_r(&t, &local);
        strftime(expected[i], sizeof expected[i], "%Y-%m-%d %H:%M:%S", &local);
    }
    EXPECT_TRUE(stamp == expected[0] || stamp == expected[1]) << stamp << " is the local time of logging";
    // The second line is compared without its 19-character stamp. Its depth is 2, one for each
    // open context.
    EXPECT_EQ(text.substr(newline + 1).substr(19), " [vorn.nightly:2] deep\n");
    EXPECT_EQ(log.get_path(), LOG_FILE);
}

TEST_F(Log, LevelsThresholdAndEcho)
{
    char echoed[4096] = {};
    // One byte is kept back, so the zeroed buffer always ends in a NUL and can be read as a
    // string.
    FILE* echo = fmemopen(echoed, sizeof echoed - 1, "w");
    logger log;
    // Echo and file have separate limits. Level 2 is echoed but not filed, level 3 goes to both,
    // and after set_level(6) level 5 is still echoed but no longer filed.
    log.set_echo_stream(echo);
    log.log(1, "below echo");
    log.log(2, "progress");
    log.log(3, "noted");
    log.set_level(6);
    log.log(5, "now below the threshold");
    // Closing flushes the stream into the buffer. Nothing may be logged after this, as the logger
    // still has the stream.
    fclose(echo);
    EXPECT_EQ(messages(), "0 noted\n");
    const std::string shown = echoed;
    EXPECT_EQ(shown.find("below echo"), std::string::npos);
    // def_vorn is the name used until set_name is called.
    EXPECT_NE(shown.find("[def_vorn:0] progress\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("now below the threshold"), std::string::npos) << "echo does not depend on the threshold";
}

TEST_F(Log, ContextsKeepOrDropTheirMessages)
{
    logger log;
    // Opening a context after it does not bring it into the file later, either.
    log.log(2, "heading");  // below the threshold: never in the file
    log.begin_context();
    log.log(5, "detail kept");
    log.end_context(1);
    EXPECT_EQ(messages(), "") << "kept messages wait for the next message at depth 0";
    // A message at depth 0 first writes out the queue, so the detail comes before it in the file.
    log.log(5, "next");
    EXPECT_EQ(messages(), "1 detail kept\n0 next\n");

    log.begin_context();
    log.log(5, "outer detail");
    log.begin_context();
    log.log(5, "inner detail");
    log.log(100, "urgent");
    EXPECT_EQ(messages(), "1 detail kept\n0 next\n2 urgent\n") << "level 100 is written before the queue";
    // Drops the inner context's queued message. The urgent one is already in the file and stays
    // there, and the outer detail is still queued until its own context closes.
    log.end_context(0);
    log.end_context(1);
    log.log(5, "after");
    EXPECT_EQ(messages(), "1 detail kept\n0 next\n2 urgent\n1 outer detail\n0 after\n")
        << "a dropped context loses its own messages only";

    log.begin_context();
    log.log(5, "dropped");
    log.end_context(0);
    // The failed call leaves the depth at 0 instead of making it negative, so later messages are
    // still written at once.
    EXPECT_EQ(log.end_context(1), 1) << "closing more than open";
    EXPECT_EQ(log.get_depth(), 0);
    log.log(5, "end");
    EXPECT_EQ(messages(), "1 detail kept\n0 next\n2 urgent\n1 outer detail\n0 after\n0 end\n");
}

TEST_F(Log, QueueIsWrittenAtExit)
{
    // A child process, because the queue is written when the program ends. It uses the global
    // logger and calls exit, which runs destructors and exit handlers; _exit would skip them.
    const pid_t child = fork();
    if (child == 0) {
        the_logger.set_name("child");
        the_logger.begin_context();
        the_logger.log(5, "kept for exit");
        the_logger.end_context(1);
        exit(0);
    }
    int status = 0;
    // The log is complete only once the child has ended.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(messages(), "1 kept for exit\n");
}

TEST_F(Log, LongMessageIsCut)
{
    logger log;
    const std::string huge(20000, 'x');
    // Longer than MESSAGE_MAX after formatting. The rest is lost, but the line still gets its
    // newline.
    log.log(5, "%s", huge.c_str());
    EXPECT_EQ(messages(), "0 " + std::string(logger::MESSAGE_MAX, 'x') + "\n");
}

TEST(LogFallBack, TmpLogFileWhenTheListsDirectoryIsMissing)
{
    // Not derived from Log, whose SetUp would create the directory. If it exists already, the
    // fall-back is never used and the test stops here.
    ASSERT_NE(access("/usr/lib/vorn/lists", F_OK), 0);
    {
        logger log;
        log.log(5, "to tmp");
        EXPECT_EQ(log.get_path(), logger::FALLBACK_PATH);
    }
    EXPECT_EQ(messages(logger::FALLBACK_PATH), "0 to tmp\n");
}

TEST(LogFallBack, PlantedLinkOrForeignFileInTmpIsNotWritten)
{
    ASSERT_NE(access("/usr/lib/vorn/lists", F_OK), 0);
    write_file("/tmp/target", "precious\n");
    ASSERT_EQ(symlink("/tmp/target", logger::FALLBACK_PATH), 0);
    {
        logger log;
        log.log(5, "through a link");
        // With both places unusable, messages go to /dev/null: logging goes on without an error,
        // but the text is lost.
        EXPECT_EQ(log.get_path(), "/dev/null");
    }
    EXPECT_EQ(read_file("/tmp/target"), "precious\n");

    // Removes the link and not its target; otherwise write_file would write through it.
    ASSERT_EQ(unlink(logger::FALLBACK_PATH), 0);
    // Mode 0666 lets every user write, so it is the owner set below, and not missing permission,
    // that makes the logger refuse the file. Giving a file to another user needs root.
    write_file(logger::FALLBACK_PATH, "someone else's\n", 0666);
    ASSERT_EQ(chown(logger::FALLBACK_PATH, 12345, 12345), 0);
    {
        logger log;
        log.log(5, "into a foreign file");
        EXPECT_EQ(log.get_path(), "/dev/null");
    }
    EXPECT_EQ(read_file(logger::FALLBACK_PATH), "someone else's\n");
}
