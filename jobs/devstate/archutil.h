// The device object of an archive operation: one per backup resource the
// operation uses. It asks the tape utility (or the query utility) for the
// drive's state and the medium, caches the answers, sets the drive's
// partition, block size and compression for the operation and gives the old
// values back afterwards, reads the medium's label, checks, blanks and
// counts datasets of the medium, unloads it, prepares and ends the access
// (starting the CD spooler for resources written or read through command
// templates) and computes the device information the archiver's command
// line is built from.
//
// Every outside program runs through the command runner on the resource's
// machine, from that machine's bin directory, every value of its command
// line shell-quoted. Failures leave a reason (op_error detail) and for some
// steps a main text (op_error message) in the error record the caller
// passes; progress goes to the operator log at level 2, failures at level 5.
//
// Deleting the object gives the drive's settings back (rest_state) and
// stops a spooler that is still running.
#pragma once

#include <memory>
#include <string>

#include "devstate/op_error.h"
#include "label/label.h"
#include "runner/unicmd.h"

class resource;

// The device information of the archiver's command line.
struct device_info {
    // The device the archiver opens: the resource name with direct access,
    // else the spooler pipe when there is one, else the device node;
    // "/dev/null" without any; "machine:" in front when the resource is on
    // another machine than the operation.
    std::string device;
    int seekable = 0;          // the resource seeks and no slot has a template for the mode
    long blocking = 0;         // blocking factor in 512-byte blocks
    long volume_kb = 0;        // volume size in kilobytes, 0 = to the end of the medium
    int medium_present = 1;    // 1 until the media check answers
    int write_protected = -1;  // -1 when not asked
    int writes_obdr = 0;       // the drive writes OBDR tapes
    int is_cd = 0;             // a CD or DVD resource
    int obdr_bootable = 0;
    int cd_bootable = 0;
    int write_once = 0;        // CD/DVD media type and not erasable
    long tape_block = -1;      // hardware block size, -1 = the drive's default
    int soft_compression = 0;  // writing with the resource's software compression
};

// Access modes.
enum archutil_mode { ARCHUTIL_WRITE = 0, ARCHUTIL_READ = 1 };

class archutil {
public:
    // Unknown state and partition values.
    static constexpr long UNKNOWN = -2;

    archutil(resource* r, int access_mode, const char* machine, int bootable);
    ~archutil();
    archutil(const archutil&) = delete;
    archutil& operator=(const archutil&) = delete;

    // --- Drive state (each returns 0, or 1 / the OR of the utility's
    // exit statuses on failure) ---
    int cache_state(op_error& error);
    int save_state(op_error& error);
    int setup_state(op_error& error);
    int rest_state(op_error& error);

    // --- Medium ---
    // The media check: medium present, write protection, media type.
    int check_media();
    // The medium check before an operation uses the medium.
    int check_media(op_error& error);
    int fill_dynamic_devinfo();
    // Copies the device information out (all zero on failure: 1) and marks
    // it handed out.
    int get_devinfo(device_info& out);
    // label nullptr: read and judge only.
    int read_label(archive_label* label, op_error& error);
    // 1 when the medium must be formatted before writing.
    int needs_format();
    int blank_medium(op_error& error, int force);

    // --- Datasets of multi-dataset media ---
    int count_datasets(op_error& error);
    int position_to_dataset(op_error& error);
    void set_dataset(int n) { dataset_ = n; }
    int get_dataset() const { return dataset_; }

    int rewind_resc();
    void unload();

    // --- Access (starting and ending the use of the medium) ---
    int prep_access(op_error& error);
    int end_access(op_error& error);
    int start_spooler(op_error& error);
    // Sends option ("-e", "-w") to the running spooler.
    int spooler_command(const char* option, op_error& error);
    // What the last failed spooler command said ("message (reason)", as the
    // error record joins them), also while the error record was held; ""
    // after a command that succeeded.
    const std::string& spooler_failure() const { return spooler_failure_; }
    int stop_spooler(op_error& error);

    // Direct access: the archiver's reader opens the resource itself. Only
    // before the spooler was started or device information handed out;
    // later calls end the process (exit 44).
    void set_daccess(int flag);
    // The label member of the medium, or nullptr when it has none.
    const char* get_label_member() const { return label_member_.empty() ? nullptr : label_member_.c_str(); }
    int get_mediatype() const { return media_type_; }
    const std::string& get_pipe_name() const { return pipe_name_; }
    // A writing device object whose resource names nothing to write to:
    // neither a spooler pipe nor a device node. The archiver would be given
    // /dev/null, and a backup would pass with nothing kept.
    bool writes_nowhere() const;
    int spooler_started() const { return spooler_started_; }

    // Forgets the cached state and medium facts, as for a new medium.
    void reset();

private:
    // One utility run on the resource's machine.
    struct run_result {
        bool started = false;
        int status = -1;
    };
    run_result run(unicmd& runner, const std::string& command, bool read_reply, bool use_rsh);
    // The state reply the tape utility just gave, while the medium check
    // before use holds it for its media check: that check asks the same
    // command, with no other device command in between, so the second run
    // could only repeat the answer. Any other run forgets it.
    bool keep_state_reply_ = false;
    std::unique_ptr<unicmd> state_reply_;  // nullptr: none held
    run_result state_result_;
    std::string bin() const;
    std::string name_word() const;
    // The tape utility's -arg setting; its exit status (1 when not started).
    int set_parameter(const char* option, long value);
    bool resource_usable() const;
    int authorized();
    void set_static_devinfo();
    void set_alt_name();
    bool has_template_for_mode() const;
    bool slot_has_template() const;

    resource* resource_;
    int mode_;
    std::string machine_;
    int bootable_;

    long saved_block_ = UNKNOWN, saved_comp_ = UNKNOWN, saved_part_ = UNKNOWN;
    long cur_block_ = UNKNOWN, cur_comp_ = UNKNOWN, cur_part_ = UNKNOWN;
    long last_block_ = UNKNOWN;
    long want_block_, want_comp_, want_part_;

    long capacity_ = -1, written_ = -1;  // VT_CAPT0, VT_CAPW0 in kilobytes
    int erasable_ = -1, cache_wobdr_ = -1, format_write_ = -1, media_type_ = 0;

    device_info info_;

    bool cache_needed_ = true, media_check_needed_ = true, setup_needed_ = true;
    bool save_needed_ = true, devinfo_needed_ = true, state_changed_ = false;

    std::string pipe_name_;
    int spooler_started_ = 0;
    std::string spooler_failure_;
    int direct_ = 0;
    int use_state_ = 0;  // 0 unused, 1 spooler started, 2 device information handed out
    int dataset_ = -1;
    int append_dataset_ = 0;
    std::string label_member_;
    archive_label last_label_;
    long label_volume_kb_ = 0;  // volume size in the label of a medium read

    op_error scratch_;
    unicmd spooler_;
};
