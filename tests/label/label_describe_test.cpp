/*
 * Builds archive labels in memory and compares the texts made from them with literal strings, so
 * wording, spacing and field order are all fixed here. The checks go from the kind text and code,
 * through the one-line summaries and the title, to the full multi-line description and its list of
 * dependencies. Dates are expected in UTC, which the fixture sets before each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "label/label_describe.h"

namespace {

class LabelDescribe : public ::testing::Test {
  protected:
    void SetUp() override {
        // The expected clock times hold only in UTC; the setting stays in force for the whole
        // process, and tzset makes the C library take it up.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(LabelDescribe, KindTexts) {
    struct kind_case {
        int kind, program, program_version, incremental;
        const char* text;
        const char* code;
    };
    // The program and its version show only in the backup and boot-only kinds: the blank medium
    // has program 2, version 2 like the master row, yet its text names neither. Version 2 gives
    // "01.02.00+", 1 gives "01.02.00 Beta" and 9, with no name of its own, "Unknown Program". Kind
    // 9 stands for a number outside the known kinds.
    const kind_case cases[] = {
        {0, 0, 0, 0, "Unlabeled or Uninitialized Medium", "UNL"},
        {1, 2, 2, 0, "Blank, Initialized Medium", "BLK"},
        {2, 2, 2, 0, "Vorn.Nightly 01.02.00+ Master Backup", "MAS"},
        {3, 1, 0, 0, "Vornmenu Legacy Differential Backup", "DIF"},
        {4, 2, 1, 3, "Vorn.Nightly 01.02.00 Beta Incremental Backup(#3)", "INC"},
        {5, 2, 2, 0, "Tape Database", "IDX"},
        {6, 3, 0, 0, "HD Scan", "HDS"},
        {7, 4, 9, 0, "Vornrescue Unknown Program Boot-Only Medium", "BTO"},
        {9, 0, 0, 0, "Garbage Label", "???"},
    };
    for (const kind_case& c : cases) {
        // A new label for each row, so no field carries over from the row before.
        archive_label l;
        l.kind = c.kind;
        l.program = c.program;
        l.program_version = c.program_version;
        l.incremental_number = c.incremental;
        EXPECT_EQ(c.text, label_kind_text(l));
        EXPECT_EQ(c.code, label_kind_code(l));
    }
}

TEST_F(LabelDescribe, SummariesAndTitle) {
    // While the label has no date, all three texts are the plain kind text, and the system name is
    // left out although it is set.
    archive_label l;
    l.kind = LABEL_MASTER;
    l.program = 2;
    l.program_version = 2;
    l.system_name = "sys1";
    EXPECT_EQ("Vorn.Nightly 01.02.00+ Master Backup", label_summary(l));
    EXPECT_EQ("Vorn.Nightly 01.02.00+ Master Backup", label_summary_system(l));
    EXPECT_EQ("Vorn.Nightly 01.02.00+ Master Backup", label_title(l));
    l.date = 988893000;  // 2001-05-03 12:30:00 UTC
    EXPECT_EQ("MAS 2001/05/03 12:30:00", label_summary(l));
    EXPECT_EQ("MAS sys1 2001/05/03 12:30:00", label_summary_system(l));
    EXPECT_EQ("Vorn.Nightly 01.02.00+ Master Backup sys1 2001/05/03 12:30:00", label_title(l));
}

TEST_F(LabelDescribe, FullDescription) {
    archive_label l;
    l.version = 3;
    l.kind = LABEL_INCREMENTAL;
    l.program = 2;
    l.program_version = 2;
    l.incremental_number = 2;
    l.date = 988893000;
    l.resource = "alpha:tape0";
    l.device_type = LABEL_DEV_DVD;
    l.expert_mode = 1;
    l.job_name = "job1";
    l.sequence_desc = "weekly";
    l.bootable = 1;
    l.block_factor = 20;
    // With -1 here the expected text has no line for the tape block.
    l.tape_block = -1;
    l.partition = 1;
    // Zero is shown as "(Unlimited)", not as a size.
    l.volume_size = 0;
    l.media_usage = 4;
    l.media_id = 0x0000000100000002ULL;
    l.system_name = "sys1";
    l.directory = "/";
    l.dependencies[0].date = 988000000;
    l.dependencies[1].date = 988100000;
    // Incremental 2 rests on three archives: slot 0 is the master, slot 1 the differential, slot 2
    // incremental 1.
    l.dependencies[2].date = 988200000;
    std::string text;
    format_label(text, &l);
    EXPECT_EQ("    Type        : Vorn.Nightly 01.02.00+ Incremental Backup(#2)\n"
              "    Date        : Thu May  3 12:30:00 2001\n"
              "    Resource    : alpha:tape0\n"
              "    Device Type : (Unknown)\n"
              "    Expert Mode : Yes\n"
              "    Job Name    : job1\n"
              "    Seq. Desc   : weekly\n"
              "    Bootable    : Yes\n"
              "    Block Factor: 20\n"
              "    Partition   : 1\n"
              "    Volume Size : (Unlimited)\n"
              "    Media Usage : 4 (ID: 0000000100000002)\n"
              "    System Name : sys1\n"
              "    Directory   : /\n"
              "    Dependancies:\n"
              "        Master 2001-04-23 04:26:40\n"
              "        Differential 2001-04-24 08:13:20\n"
              "        Incremental(#1) 2001-04-25 12:00:00\n"
              "    Log Version : 3\n\n",
              text);
}

TEST_F(LabelDescribe, OldLabelHasNoDeviceTypeOrLogVersion) {
    archive_label l;
    l.version = 0;
    l.block_factor = 20;
    std::string text;
    format_label(text, &l);
    EXPECT_EQ(std::string::npos, text.find("Device Type"));
    EXPECT_EQ(std::string::npos, text.find("Log Version"));
    EXPECT_NE(std::string::npos, text.find("    Block Factor: 20\n"));
    // A null label is allowed, and its message replaces the text left from the call before.
    format_label(text, nullptr);
    EXPECT_EQ("No Label Found", text);
}

TEST_F(LabelDescribe, DependenciesStopAtFirstEmptyDate) {
    archive_label l;
    l.kind = LABEL_INCREMENTAL;
    l.incremental_number = 5;
    l.dependencies[0].date = 988000000;
    // The zero date ends the list, so slot 2 is not printed although it holds a date.
    l.dependencies[1].date = 0;
    l.dependencies[2].date = 988200000;
    std::string text;
    label_dependencies_text(text, l);
    EXPECT_EQ("        Master 2001-04-23 04:26:40\n", text);
    // A master depends on nothing: the dates still in the label are ignored and the earlier text
    // is cleared.
    l.kind = LABEL_MASTER;
    label_dependencies_text(text, l);
    EXPECT_EQ("", text);
}

}  // namespace
