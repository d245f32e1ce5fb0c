// Summaries of typical runs for the summary tests, and the sandbox's
// record directories.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "job/vjob.h"
#include "summary/vorn_summary.h"
#include "local_records.h"
#include "testsupport.h"

namespace summary_test {

class Summary : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorntest::set_up_local_records({"defaults", "notifier", "vjob"});
    }
    static std::string record_file(const std::string& group_name) { return vorntest::user_record_file(group_name); }

    // The technical contact every summary names at its end.
    static void set_contact()
    {
        vorntest::write_file(record_file("defaults/dealer"),
                             "CONTACT_NAME=\"Quelmark Support\"\n"
                             "CONTACT_PHONE=\"+1 555 0100\"\n"
                             "CONTACT_ADDRESS=\"1 Archive Road\"\n");
    }

    // A job alpha:nightly over the sequence alpha:daily and the domain
    // alpha:system, with the given description.
    static vjob* make_job(const char* description = "Nightly backup of alpha")
    {
        vdomain* domain = vdomain::get_vdomain(nullptr);
        domain->set_value(pconfig::KEY_NAME, "system");
        domain->set_value(pconfig::KEY_MACH, "alpha");
        domain->set_value(pconfig::KEY_DESC, "Whole system");
        vsequence* sequence = new vsequence(domain);
        sequence->set_value(pconfig::KEY_NAME, "daily");
        sequence->set_value(pconfig::KEY_MACH, "alpha");
        sequence->set_value(pconfig::KEY_DESC, "Daily sequence");
        vjob* job = vjob::get_vjob(nullptr);
        job->set_value(pconfig::KEY_NAME, "nightly");
        job->set_value(pconfig::KEY_MACH, "alpha");
        job->set_value(pconfig::KEY_DESC, description);
        job->set_value(vjob::KEY_PAGER_ID, "2300");
        job->set_vsequence(sequence);
        return job;
    }

    // A master backup of 203 files and its bit-level verify of 205 (counts
    // that agree), both passed.
    static void fill_passed_run(vorn_summary& summary, vjob* job)
    {
        summary.set_title("Unattended Backup");
        summary.set_machine("alpha");
        summary.set_job(job);
        summary.next_entry();
        summary.set_operation(vorn_summary::OP_BACKUP);
        summary.set_type_text("Master");
        summary.set_device(0, "alpha:file0");
        archive_label label;
        label.block_factor = 20;
        label.tape_block = -1;
        label.volume_size = 0;
        label.media_usage = 1;
        summary.set_label(label);
        summary.add_files(203);
        summary.add_detail("Backup of %s started", "alpha:/");
        summary.add_detail("Archive alpha:arch1 written\n");
        summary.set_status(0);
        summary.next_entry();
        summary.set_operation(vorn_summary::OP_VERIFY);
        summary.set_type_text("BIT-LEVEL");
        summary.add_files(205);
        summary.add_detail("%s", "Verified 100% of the archive");
        summary.set_status(0);
    }

    // Composes the summary in a form into a file and returns the text.
    static std::string composed(vorn_summary& summary, int format, const std::string& file = "/tmp/summary.out")
    {
        summary.set_format(format, 0, 0, 0, nullptr);
        std::string path = file;
        EXPECT_EQ(summary.compose(path), 0);
        return vorntest::read_file(file);
    }
};

}  // namespace summary_test
