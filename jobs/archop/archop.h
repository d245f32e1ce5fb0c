// An archive operation: one run of the archiver on behalf of a job (a
// backup, a verify, a listing or a restore). The base class holds what such
// a run needs (the job's machine, one or two backup resources and their
// device objects, the media labels, the archiver's environment record, the
// volume pipes, the progress callback, the summary it reports into, the
// error record) and drives the run in a fixed order through twelve virtual
// operations that the middle classes and leaves fill in.
//
// The job run makes an operation with make(), gives it its console stream,
// the interactive mark, the first label of a verify and its resources, calls
// perform() once and reads back the volume count, the label written and the
// promotion request; then it deletes the operation.
//
// perform() reports through finish(): the error record's message and detail
// become the status text and summary details, its code (when set) replaces
// the result. Once the run failed the record is held, so that the clean-up
// steps after go() (the drives' settings given back, the domain's stop
// script) never replace the text of the failure.
#pragma once

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "archop/op_event.h"
#include "devstate/archutil.h"
#include "devstate/op_error.h"
#include "label/label.h"
#include "summary/vorn_summary.h"

class namelist;
class pconfig;
class resource;
class stringlist;
class vdomain;
class vjob;
class vorn_vars;
class vsequence;

// Operation kinds (op_kind), as the summary's entries have them; also the
// event codes of their files. An operation is of no kind until its class
// sets one.
enum archop_kind : int {
    OP_KIND_BACKUP = vorn_summary::OP_BACKUP,
    OP_KIND_VERIFY = vorn_summary::OP_VERIFY,
    OP_KIND_RESTORE = vorn_summary::OP_RESTORE,
    OP_KIND_LISTING = vorn_summary::OP_LISTING,
    OP_KIND_NONE = 16,
};

// Exit codes of archive operations besides the archiver's own.
enum archop_code : int {
    OP_CANCELLED = 11,
    OP_WARNINGS = 15,  // success with warnings (success for backups and restores)
    OP_LABEL_NOT_REMOVED = 28,
    OP_LOG_NOT_KEPT = 34,
    OP_STATE_NOT_RESTORED = 39,
    OP_PIPES_NOT_OPENED = 52,
    OP_PREPARATION_FAILED = 53,
    OP_START_SCRIPT_FAILED = 54,
    OP_CHANGER_CONFIG = 55,
    OP_MACHINE_UNUSABLE = 56,
};

// Indexes of the word lists of the archiver's command line.
enum archop_word_list : int {
    WORDS_INCLUDE_FILES = 0,
    WORDS_EXCLUDE_FILES = 1,
    WORDS_NAMES = 2,
    WORDS_EXCLUSIONS = 3,
    WORDS_RAW_DEVICES = 4,
    WORDS_INCLUDE_WILD = 5,
    WORD_LISTS = 6,
};

class archop {
public:
    // Slot 0 primary, slot 1 overflow.
    static constexpr int SLOTS = 2;
    static constexpr size_t WORD_LIST_MAX = 2047;

    // --- The factory ---

    // The operation for the job's VJOB_OPERATION: "BACKUP" a backup,
    // "VERIFY" or "LISTING" a listing operation, "RESTORE" a restore, each
    // made by the maker registered for it (set_maker); loaded from the job,
    // its sequence and its domain. nullptr for another word, a word without
    // maker, or when loading fails.
    static archop* make(vjob* job, vorn_summary* summary);
    using maker = archop* (*)(vdomain* domain, vorn_summary* summary);
    enum maker_kind { MAKE_BACKUP = 0, MAKE_LISTING = 1, MAKE_RESTORE = 2 };
    // The leaf classes register how they are made.
    static void set_maker(maker_kind kind, maker fn);

    // domain and summary may be nullptr. The summary starts its next entry.
    archop(vdomain* domain, vorn_summary* summary);
    virtual ~archop();
    archop(const archop&) = delete;
    archop& operator=(const archop&) = delete;

    // --- The twelve operations of a run ---
    virtual int load_domain(vdomain* domain) = 0;
    virtual int load_sequence(vsequence* sequence) = 0;
    virtual int load_job(vjob* job) = 0;
    virtual int begin_validation() = 0;
    virtual int validate_medium(int slot) = 0;
    // 0 ok, -1 promotion needed, 1 refused.
    virtual int check_promotion() = 0;
    virtual int accept_media() = 0;
    virtual int pma(int slot) = 0;
    virtual int validation_failed() = 0;
    virtual int preparation_failed() = 0;
    // Builds and runs the archiver command: the exit code.
    virtual int go() = 0;
    // One output line, nullptr at the end of the output; non-zero stops the run.
    virtual int parse_line(const char* line) = 0;

    // Loading: the job's, the sequence's and the domain's settings (in that
    // order), then the job's media settings. 0, or 1 when a load slot failed.
    int load(vdomain* domain, vsequence* sequence, vjob* job);

    // --- What the job run gives and reads back ---
    // nullptr for slot 0 is refused (1); for slot 1 it clears the slot.
    int set_resource(resource* r, int slot);
    void set_progress(FILE* stream) { progress_ = stream; }
    void set_interactive() { interactive_ = 1; }
    void set_first_label(const archive_label* label);
    void get_label(archive_label& out) const { out = label_; }
    int get_volume_count() const { return volume_count_; }
    // 1 with the type (and the overwrite flag) when a promotion is asked for.
    int get_promotion(int* type_out, int* overwrite_out) const;
    // Why the promotion is asked when the reason is not a missing base or a
    // medium to overwrite (a damaged sequence date): a summary line for the
    // promoted run, or "".
    const std::string& get_promotion_reason() const { return promotion_reason_; }
    // Ejects the media of both slots.
    void em();

    // The run: the exit code (0, 15 success with warnings for backups and
    // restores, else the failure).
    int perform(op_callback callback);

    // --- Helpers of the leaves ---

    // Where an operation's log and list files go: in the job's directory
    // (VORNCAT of the machine), or VORNCAT, the catalog prefix and the name
    // without a job. on_resource_machine: the primary resource's machine.
    std::string catalog_path(const char* name, bool on_resource_machine);
    // Keeps the log of a pass as "path.v-count" (or "path.v"): 0, or 34.
    int keep_log(int first_volume, const std::string& path);
    // The archiver's environment record, made on first use.
    pconfig* get_env();
    void derive_env();
    // Writes the record as the environment script of the machine: 0 or 1.
    int write_env_script(pconfig* record);
    // The path part of the script (empty when none).
    std::string env_script_path() const;
    void remove_env_script();
    // "MM/DD/YY-HH:MM " (four-digit year when set) of t in local time.
    std::string date_text(time_t t) const;
    // A line for the summary (at most ten, then "(More Messages Follow)"):
    // 0, or 1 when it is not added.
    int add_message(const char* text, const char* extra);
    void add_list_to_summary(stringlist* list, const char* heading);
    void log_error(int level);
    // Logs text at level 2 and puts it in front of the error message.
    void fail(const char* text);
    // A status text as event 8 (without a callback: to the console stream).
    int notify(int code, const char* text, int value = -1);
    // Whether the include list covers the whole machine: its root is "/"
    // and one of its names is ".", or one of its names is "/".
    bool include_list_covers_root();

    // --- Running the archiver (jobs/run/run.h) ---
    // Hands one event to the callback, or answers it as console_answer
    // does without one. A volume request is read before the call and
    // answered after it; the summary block is added to the summary.
    int deliver_event(op_event* event);
    // The answer of a missing callback: texts and questions go to the
    // console stream, a question's answer is read from standard input. 0.
    int console_answer(op_event* event);
    // The operation line of the operator log, with the run's code.
    void log_line(int code);
    friend int run_operation(archop* op, const char* command);
    friend class output_parser;

    // --- Volume changes (jobs/volume/volume.h) ---
    // SWITCH_VOL_CMD into the environment record.
    void set_switch_vol_cmd(pconfig* env);
    // The two halves of a volume request around the callback's call in
    // deliver_event: the request byte read and the media released (the
    // request state), then the new media and the answer (the result).
    int begin_volume_request(op_event* event);
    int finish_volume_request(int state, int result);
    // The descriptors of both volume pipes: 0, or 1 with the reason logged
    // and in the error record.
    int open_pipes();
    int close_pipes();
    // Reads one request, releases the media and answers 'F' on a failure:
    // the request state (129, 9, 25, 33, 49, or 67 when still to answer).
    int answer_request();
    // Validates and prepares the next media, with Retry/Abort questions:
    // 0, or 53.
    int get_new_media(int kind);
    // Retry (0) or give up (1) after a refused medium; keep: the text
    // travels with the next manual-load request.
    int ask_retry(int keep);
    // Gets a medium into the slot's drive, through the changer or by hand:
    // 0, or 1 with the reason as the error detail.
    int load_medium(int slot);
    // Empties a changer's drive (drive nullptr: the primary resource's)
    // into slot (nullptr: where the changer likes): 0 or 1.
    int unload_medium(const char* drive, const char* slot);

    // --- Pieces of the archiver's command line (jobs/cmdline) ---
    // Appends word to word list index, one blank before it when the list is
    // not empty, and counts it: 0. The list also keeps the word whole (a
    // word may hold blanks), and the command line gets it as one word.
    int add_flist(const char* word, int index);
    int add_include_file(const char* word) { return add_flist(word, WORDS_INCLUDE_FILES); }
    int add_exclude_file(const char* word) { return add_flist(word, WORDS_EXCLUDE_FILES); }
    int add_name(const char* word) { return add_flist(word, WORDS_NAMES); }
    int add_exclusion(const char* word) { return add_flist(word, WORDS_EXCLUSIONS); }
    const std::vector<std::string>& get_words(int index) const;
    // The slot's resource exists and transfers data (tape, cdrom, other,
    // dvd); slot 1 passes without one: 0, or 1 with the reason logged and
    // in the error record.
    int check_resource(int slot);
    // Asks the tape utility for a TapeAlert message of the slot's resource
    // (with a callback only) and reports it: 0; 1 without a resource.
    int check_tapealert(int slot, const char* context);
    // A bootable backup needs a bootable primary device: 0, or 53.
    int check_bootable();
    int obdr_bootable();
    int cd_bootable();
    // Direct access for every slot's device object.
    void set_device_access();
    // The device text of the slot's device information; "unknown" without
    // a resource, "devinfo" when the information cannot be had.
    std::string device_name(int slot);
    // Appends the slot's device option: "-f device" (plain) or "-kf size
    // device": 0; 1 without a resource in the slot.
    int append_device(std::string& command, int slot, bool plain);
    // Appends "-<letters> word" for each word of list index, each value
    // one shell word. machine_mode (lists 0, 1 and 5): 0 none, 1 the
    // operation's machine, 2 the primary resource's machine; a list file on
    // another machine is refused (1). no_blank: the letters and the word
    // are one word; joined: one option for all words, joined with ','.
    int append_list(std::string& command, const char* letters, int index, int machine_mode, bool no_blank,
                    bool joined);
    // "Netmounts", "Readmounts", "Allmounts" of mount_exclusions into list 3.
    void add_mount_exclusions();
    // The label member the primary device read into list 3.
    void exclude_label_member();
    // Writes label as the 512-byte label file: path receives the label
    // member's path in the log directory (or, with machine given, a file
    // under /tmp of that machine). Created afresh, never through an
    // existing name: 0 or 1.
    int write_label_file(int slot, const archive_label& label, std::string& path, const char* machine);
    // Removes it: 0, or the failure status.
    int remove_label_file(const std::string& path, const char* machine);
    // REMOTE_PUT and REMOTE_GET when a resource is on another machine.
    void set_remote_commands(pconfig* env);
    // Ends a run that failed before the archiver started: logs text when
    // given, closes the logger's context of the run, and gives code back.
    int give_up_preparation(const char* text, int code = OP_PREPARATION_FAILED);
    // The list files written for the archiver, removed when the operation
    // ends (or earlier by remove_list_files).
    void remember_list_file(const std::string& machine, const std::string& path);
    void remove_list_files();

    // --- Media of a run (jobs/volume/media.h) ---
    // -1 a medium could not be loaded, 0 accepted, 1 refused.
    int validate_media();
    int configure_medium(int slot);
    // Opens the devices and writes the labels; counts the volumes: 0 or 1.
    int prepare_media();
    // Closes the devices after a volume: 0 or 1.
    int release_media();
    friend int done_with_medium(archop* op, int slot);
    int start_access(int slot);
    int end_access(int slot);
    int read_label(int slot, archive_label& label);
    void eject(int slot);
    int rewind(int slot);

    // --- Accessors ---
    void set_machine(const char* name);
    const char* get_machine() const { return machine_.c_str(); }
    const char* list_machine(bool on_resource_machine) const;
    resource* get_resource(int slot) const { return slot >= 0 && slot < SLOTS ? resources_[slot] : nullptr; }
    archutil* get_util(int slot);
    int get_op_kind() const { return op_kind_; }
    void set_summary(vorn_summary* summary);
    vorn_summary* get_summary() const { return summary_; }
    void add_volume() { ++volume_count_; }
    int volumes_left() const { return expected_volumes_ == 0 || volume_count_ < expected_volumes_; }
    int get_expected_volumes() const { return expected_volumes_; }
    void set_expected_volumes(int n) { expected_volumes_ = n; }
    void set_use_changer() { use_changer_ = 1; }
    void set_media_list(const char* text);
    int get_changer_volume() const { return changer_volume_; }
    void set_changer_volume(int n) { changer_volume_ = n; }
    void set_reference_time(time_t t, int four_digit_year);
    void set_bootable(int flag) { bootable_ = flag != 0; }
    int get_bootable() const { return bootable_; }
    void set_preserve_atime(int flag) { preserve_atime_ = flag != 0; }
    int get_preserve_atime() const { return preserve_atime_; }
    void add_mount_exclusion(int bits) { mount_exclusions_ |= bits; }
    int get_mount_exclusions() const { return mount_exclusions_; }
    void set_include_list(namelist* list) { include_list_ = list; }
    void set_exclude_list(namelist* list) { exclude_list_ = list; }
    void set_label(const archive_label& label) { label_ = label; }
    const archive_label* get_first_label() const { return &first_label_; }
    void store_first_label(const archive_label& label) { first_label_ = label; }
    const archive_label& get_medium_label(int slot) const { return medium_labels_[slot == 1 ? 1 : 0]; }
    int get_first_volume() const { return first_volume_; }
    void set_promotion(int type, int overwrite);
    int get_rpipe_fd() const { return rpipe_fd_; }
    // "machine:name" (empty without PCONFIG_NAME) and PCONFIG_DESC.
    static void record_ids(const pconfig* record, std::string& id_out, std::string& desc_out);
    std::string& get_flist(int index) { return word_lists_[index >= 0 && index < WORD_LISTS ? index : 0]; }
    const char* get_status_text() const { return status_text_.empty() ? nullptr : status_text_.c_str(); }
    void clear_status_text() { status_text_.clear(); }
    int get_loaded_volume() const { return loaded_volume_; }
    void set_loaded_volume(int n) { loaded_volume_ = n; }
    void set_catalog_prefix(const char* text);
    void set_log_tag(const char* text) { log_tag_ = text ? text : ""; }
    void set_symlink_adjust(const char* text);
    op_error& get_error() { return *error_; }
    void set_master_backup(int flag) { master_backup_ = flag != 0; }

protected:
    // --- The archiver's output parsers, slot 13 of the leaves (jobs/run) ---
    int parse_backup_output(const char* line);
    int parse_listing_output(const char* line);
    int parse_restore_output(const char* line);

    // --- Steps of perform ---
    int finish(int code);
    // The domain's script with word "begin" or "end": 0, or 1 when it failed.
    int rds(const char* word, int code);
    void rescue_media_warning();
    void update_check();
    void write_master_stamp(time_t start);
    void add_error_text_file(int result);

    // --- Volume pipes and the changer ---
    int make_pipes();
    void remove_pipes();
    int config_changer();

    // Fields, as the leaves use them.
    std::string machine_;
    std::string status_text_;
    std::string word_lists_[WORD_LISTS];
    std::vector<std::string> words_[WORD_LISTS];
    std::vector<std::pair<std::string, std::string>> list_files_;
    int word_counts_[WORD_LISTS] = {};
    resource* resources_[SLOTS] = {};
    int volume_count_ = 0;
    std::string rpipe_path_, wpipe_path_;
    int rpipe_fd_ = -1, wpipe_fd_ = -1;
    // The archiver's output while it runs (-1 otherwise): a volume request
    // stops waiting for its byte once every writer of it is gone.
    int output_fd_ = -1;
    int preserve_atime_ = 0;
    int mount_exclusions_ = 0;
    pconfig* env_ = nullptr;
    std::unique_ptr<archutil> utils_[SLOTS];
    int bootable_ = 0;
    op_callback callback_ = nullptr;
    int op_kind_ = OP_KIND_NONE;
    vorn_vars* vars_ = nullptr;
    time_t reference_time_ = 0;
    int four_digit_year_ = 0;
    std::unique_ptr<std::string> symlink_adjust_;
    int callback_mode_ = 0;
    vorn_summary* summary_ = nullptr;
    FILE* progress_ = nullptr;
    op_event event_;
    op_file_info file_info_;
    std::string pending_name_;
    op_totals totals_;
    int summary_open_ = 0;
    std::string summary_text_;
    int message_count_ = 0;
    int short_reads_ = 0;
    std::string job_id_, job_desc_, sequence_id_, sequence_desc_, domain_id_, domain_desc_;
    std::string domain_name_;
    int catalog_disabled_ = 0;
    vsequence* sequence_ = nullptr;
    std::string log_tag_;
    vjob* job_ = nullptr;
    resource* changer_ = nullptr;
    int use_changer_ = 0;
    std::string media_list_;
    size_t media_cursor_ = std::string::npos;  // npos: no media list
    std::string loaded_slot_;
    int interactive_ = 0;
    int expected_volumes_ = 0;
    int media_loaded_ = 0;
    int loaded_volume_ = 0;
    int changer_volume_ = 0;
    int request_volume_ = 0, request_count_ = 0;
    // The medium being changed from refused the archiver's first write; the
    // media in a row that did so count as refused (get_new_media).
    int medium_took_nothing_ = 0, media_took_nothing_ = 0;
    int exit_status_ = 0;
    std::string env_script_;
    archive_label label_;
    archive_label medium_labels_[SLOTS];
    archive_label first_label_;
    std::string catalog_prefix_;
    int promotion_type_ = -1, promotion_overwrite_ = 0;
    std::string promotion_reason_;
    int first_volume_ = 0;
    std::string pending_message_;
    int multiple_datasets_ = 0;
    namelist* include_list_ = nullptr;
    namelist* exclude_list_ = nullptr;
    int media_accepted_ = 0;
    int level2_domain_ = -1;
    int master_backup_ = 0;
    std::string line_name_;
    int line_files_ = 0, line_files_known_ = 0;
    char line_result_ = 0;
    op_error error_record_;
    op_error* error_ = &error_record_;
};
