// Every text the configuration dialogs show, store or trace, in one place.
// Trace lines are written as they stand (a newline is added); those with a
// conversion are printf formats named with their arguments.
#pragma once

namespace dlgmsg {

// Button labels.
constexpr const char* next = "Next";
constexpr const char* prev = "Prev";
constexpr const char* cancel = "Cancel";
constexpr const char* save = "Save";
constexpr const char* done = "Done";
constexpr const char* edit = "Edit";
constexpr const char* back_to_select = "Back To Select";

// Internal errors of the record lookup by id.
constexpr const char* no_group = "pcinstance::instantiate(): ixerr: no group '%s'\n";          // id
constexpr const char* unknown_group = "pcinstance::instantiate(): ixerr: unknown group '%s'\n";  // group

// The record list.
constexpr const char* list_initial_title = " Select Pconfig ";
constexpr const char* list_initial_prompt = "Your Message Here";
constexpr const char* machine_caption = "Machine:";
constexpr const char* no_machine = "nomachine";
constexpr const char* delete_hint = "Press F6 Or CTRL-X To Delete";
constexpr const char* new_entry = "[New]";
constexpr const char* new_entry_status = "Add A New Entry";
constexpr const char* wizard_entry = "[New From Wizard]";
constexpr const char* wizard_entry_status = "Add A New Entry Using A Wizard";
constexpr const char* list_entering = "vpc::show(): entering";
constexpr const char* list_showing = "vpc::show(): showing";

// Selections.
constexpr const char* domain_sel_title = "Select Backup Domain";
constexpr const char* domain_sel_prompt = "Please Select The Backup Domain To Use";
constexpr const char* domain_sel_loading = "vdomain_sel::show: calling get_vdomain()";
constexpr const char* sequence_sel_title = "Sequence Selection";
constexpr const char* sequence_sel_prompt = "Please Select The Sequence To Use";
constexpr const char* schedule_sel_title = "Scheduled Job Selection";
constexpr const char* schedule_sel_prompt = "Please Select The Scheduled Job To Use";
constexpr const char* notifier_sel_title = "Vornsafe Notification System Selection";
constexpr const char* notifier_sel_prompt = "Please Select The Notifier To Use";
// The notifier "[New]" makes.
constexpr const char* new_notifier_name = "rename_me";

// Character sets of the fields.
constexpr const char* name_chars = "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ1234567890-_";
// A description is free text: every printable character, UTF-8 included
// (the record stores any text safely).
constexpr const char* desc_chars = nullptr;
constexpr const char* file_chars =
    "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ1234567890-_=+:,./.=+:,!@#$%^&*() ";
constexpr const char* list_file_chars =
    "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ1234567890-_=+:,./.=+:,!@#$%^&*()";
// The wizards' file pages: letters, digits, ',', '/', '.' and the blank.
constexpr const char* wizard_file_chars =
    "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ1234567890,/. ";
// Recipients of a notifier: address characters only, since each name
// reaches a delivery command.
constexpr const char* recipient_chars =
    "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ1234567890@._-+=:,/ ";

// The domain dialog.
constexpr const char* domain_title = "Edit Backup Domain";
constexpr const char* domain_entering = "vdq::show(): entering";
constexpr const char* domain_copying = "vdq::show(): copying from %lx";  // the domain's address
constexpr const char* domain_showing = "vdq::show(): showing";
constexpr const char* atime_conflict =
    "You may not set Preserve Atime to Yes at the same time with Diff/Incr Level-2.  Preserving Atime will "
    "change ctime, which is what a Level-2 Differential / Incremental backup uses to determine whether or not "
    "to back a file up.  Disable Preserve Atime, or use Level-1 backups.";
constexpr const char* yes_no_hint = "Select (Y)es or (N)o";

// The domain wizard.
constexpr const char* domain_wiz_intro =
    "This wizard will guide you through creating a Vornsafe Backup Domain.  This is \"a thing you want to back "
    "up\"";
constexpr const char* domain_wiz_include = "What files would you like to include?";
constexpr const char* domain_wiz_include_lists = "Enter any filenames to use as include filelists.";
constexpr const char* domain_wiz_exclude = "What files would you like to exclude?";
constexpr const char* domain_wiz_exclude_lists = "Enter any filenames to use as exclude filelists.";
constexpr const char* domain_wiz_name = "Please enter a name for this domain.";
constexpr const char* domain_wiz_desc = "Please enter a description for this domain.";
constexpr const char* domain_wiz_view = "Do you want to view and possibly change this domain?";
constexpr const char* domain_wiz_view_yes = "Yes, View / Edit Domain Now";
constexpr const char* domain_wiz_view_no = "No, Do NOT Edit Now";
constexpr const char* domain_wiz_save = "Do you want to save changes to this domain?";
constexpr const char* domain_wiz_include_title = "Domain Wizard - Select Files To Include";
constexpr const char* domain_wiz_exclude_title = "Domain Wizard - Select Files To Exclude";
constexpr const char* domain_wiz_name_title = "Domain Wizard - Enter Name For Domain";
constexpr const char* domain_wiz_desc_title = "Domain Wizard - Enter Description For Domain";
constexpr const char* domain_wiz_include_default = ".";
constexpr const char* domain_wiz_exclude_default = "/proc";

// The sequence dialog.
constexpr const char* sequence_title = "Edit Backup Sequence";
constexpr const char* sequence_entering = "vsq::show(): entering";
constexpr const char* sequence_copying = "vsq::show(): copying from %lx";  // the sequence's address
constexpr const char* sequence_showing = "vsq::show(): showing";
constexpr const char* name_caption = "Name:";
constexpr const char* desc_caption = "Description:";
constexpr const char* domain_caption = "Domain:";
constexpr const char* no_domain = "NONE";
constexpr const char* domain_button_status = "Press ENTER To Select A New Backup Domain";

// The sequence wizard.
constexpr const char* sequence_wiz_intro =
    "This wizard will guide you through creating a Vornsafe Backup Sequence.  This is a collection of backups "
    "of one Vornsafe Backup Domain.\nFirst, you must select the backup domain of which all the backups in this "
    "sequence will be.";
constexpr const char* sequence_wiz_name = "Please enter a name for this sequence.";
constexpr const char* sequence_wiz_desc = "Please enter a description for this sequence.";
constexpr const char* sequence_wiz_view = "Do you want to view and possibly change this sequence?";
constexpr const char* sequence_wiz_view_yes = "Yes, View / Edit Sequence Now";
constexpr const char* sequence_wiz_view_no = "No, Do NOT Edit Sequence Now";
constexpr const char* sequence_wiz_save = "Do you want to save changes to this sequence?";
constexpr const char* sequence_wiz_name_title = "Backup Sequence Wizard - Select Name For Sequence";
constexpr const char* sequence_wiz_desc_title = "Backup Sequence Wizard - Select Description For Sequence";

// The notifier dialog.
constexpr const char* notifier_heading = "Edit Vornsafe Notifier";
constexpr const char* notifier_entering = "nfq::show(): entering";
constexpr const char* notifier_copying = "nfq::show(): copying from %lx";  // the notifier's address
constexpr const char* notifier_showing = "nfq::show(): showing";
constexpr const char* notifier_desc_default = "Vornsafe Notifier";
// Shown when Next finds a recipient list (loaded from the record) holding
// characters that are not address characters; the form stays open.
constexpr const char* bad_recipients =
    "The Recipient(s) field may hold only letters, digits, blanks and @ . _ - + = : , /\nRemove the other "
    "characters before saving this notifier.";

// The advanced schedule properties.
constexpr const char* advanced_heading = "Backup Schedule Advanced Properties";
constexpr const char* advanced_entering = "sja::show(): entering";
constexpr const char* advanced_showing = "sja::show(): showing";
constexpr const char* unnamed_schedule = "(unnamed)";
constexpr const char* no_schedule_name = "none";
constexpr const char* no_record_id = "noname";
constexpr const char* bootable_image_note = "(must also make Vornrescue image or job will fail)";
constexpr const char* bootable_unsupported = "(Bootable Backups are not supported on this OS)";
// Printer names: letters, digits and - _ . = + : , @ and the blank.
constexpr const char* printer_chars =
    "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ1234567890-_.=+:,@ ";
constexpr const char* printer_notice =
    "The Print-To fields accept one or more printer NAMES, not printer COMMANDS!  If your printer uses a "
    "nonstandard print command, consult the manual for how to configure Vornsafe to use it.";
constexpr const char* retry = "Retry";
constexpr const char* select = "Select";
// Shown when Next finds a mail target (loaded from the jobs) holding
// characters that are not address characters; the form stays open.
constexpr const char* bad_mail_targets =
    "The Mail fields may hold only letters, digits, blanks and @ . _ - + = : , /\nRemove the other characters "
    "before saving these properties.";

// The scheduled-job wizard.
constexpr const char* schedule_wiz_intro =
    "This wizard will guide you through creating or editing a Vornsafe scheduled (e.g., nightly) backup job.\n"
    "First, you must select the sequence to which this job will contribute backups.";
constexpr const char* schedule_wiz_devices_intro =
    "Now, you must select the resource(s) (devices) this scheduled job will use.\nYou may select a primary "
    "resource only, a primary and its associated autochanger, or a primary and overflow resource.";
constexpr const char* schedule_devices_notice =
    "You are selecting the Destination Resource(s) to use for this Backup / Verify.";
constexpr const char* schedule_wiz_time = "At what time (24 hour clock) would you like to run this scheduled job?";
constexpr const char* time_chars = "0123456789:";
constexpr const char* schedule_wiz_default_time = "23:00";
constexpr const char* schedule_wiz_time_title = "Scheduled Job Wizard - Select Backup Time";
constexpr const char* schedule_wiz_days = "Pick which days you'd like to run this scheduled job.";
constexpr const char* schedule_wiz_days_title = "Scheduled Job Wizard - Select Backup Days";
constexpr const char* schedule_wiz_name = "Please enter a name for this scheduled job.";
constexpr const char* schedule_wiz_name_title = "Scheduled Job Wizard - Enter A Name For This Schedule";
constexpr const char* schedule_wiz_desc = "Please enter a description for this schedule.";
constexpr const char* schedule_wiz_desc_title = "Scheduled Job Wizard - Enter Description For This Schedule";
// The days page's states: a blank or a master backup, or one of the three
// backup types.
constexpr const char* master_day_states = " ,X Perform Backup";
constexpr const char* backup_day_states = " ,Master,Differential,Incremental";

// The basic schedule.
constexpr const char* basic_schedule_id = "%s:schj/simple_job";  // the machine
constexpr const char* basic_schedule_name = "simple_job";
constexpr const char* basic_schedule_desc = "Basic Schedule";
constexpr const char* basic_schedule_days = "1,2,3,4,5";
// The scheduled-job dialog.
constexpr const char* schedule_title = " Edit Backup Schedule ";
constexpr const char* schedule_entering = "vdq::show(): entering";
constexpr const char* schedule_showing = "vsc::show(): showing";
constexpr const char* schedule_name_hint = "Enter a Name for This Schedule";
constexpr const char* time_hint = "Enter the Time in 24 Hour Format";
// The clock beside the time field (strftime).
constexpr const char* clock_format = "(%H:%M:%S)";
constexpr const char* enabled_hint = "If Selected, This Job Will Execute at the Indicated Time";
constexpr const char* change = "Change";
constexpr const char* sequence_change_hint = "Press ENTER to Select a New Sequence";
constexpr const char* change_hint = "Press ENTER To Change";
constexpr const char* advanced_change_hint = "Press ENTER To Edit Advanced Schedule Properties";
constexpr const char* days_header = "Day             Enable?  MediaList";
constexpr const char* day_names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* day_hint = "If Enabled, Backup Will Run on This Day";
constexpr const char* master_day_hint = "If checked, a Master (Full) Backup Will Be Performed";
constexpr const char* typed_day_hint = "Select (M)aster, (D)ifferential, (I)ncremental, or Blank (No Backup)";
constexpr const char* media_hint = "Enter A Comma-Separated Element List (e.g., st0,st1)";
constexpr const char* none = "NONE";
constexpr const char* no_sequence_domain = "(NONE)";
constexpr const char* notification_question =
    "You have not provided a notification method for this scheduled job -- if you continue, you will NOT be "
    "informed of failures!  It is STRONGLY recommended that you add an email and/or printer notification now.";
constexpr const char* add_notification = "Add Notification Method";
constexpr const char* no_notification = "Proceed WITHOUT Notification";
constexpr const char* name_notice = "You must supply a name for this job before you can save it.";
// Shown when the save of the schedule or one of its records, or the change
// of the crontab, failed (the messages before it say why); the editor stays
// open.
constexpr const char* schedule_save_failed =
    "The scheduled job %s could not be saved (status %d).\nCheck its days and time, or Cancel to leave it as it "
    "was.";  // name, status
constexpr const char* time_notice =
    "You must supply a time in 24-hour HH:MM format before you can save it.  HH must be in the range 00-23.  MM "
    "must be in the range 00-59.";

// The autodetect page.
constexpr const char* autodetect_question =
    "\\cDevice Autodetection\n\nReady to scan for valid resources. Please place media into each tape drive, "
    "CD-ROM, CD-R/RW, DVD-ROM, and DVD-RAM drive before proceeding.\n\nYou may write protect the media if you "
    "wish, but no writing will be done during this phase of the installation.\nPreviously configured resources "
    "will be unaffected.";
constexpr const char* autodetect_accept = "Perform Autodetection";
constexpr const char* autodetect_decline = "Skip Autodetection";
constexpr const char* autodetect_no_medium =
    "WARNING: no media detected in %s!\nDefault values may be substituted for correct ones.";  // node
constexpr const char* ok = "OK";
constexpr const char* exit = "Exit";
constexpr const char* autodetect_none_found = "No (new) backup devices were found.";
constexpr const char* autodetect_bootable_notice =
    "One or more detected backup resource are capable of being used to Crash Recover your machine.  If you want "
    "to enable bootable backups on these devices, please refer to the Vornsafe manual.  By default, backups will "
    "NOT be bootable.";
constexpr const char* autodetect_before_scan = "aq::show(); before do_scan";
constexpr const char* autodetect_before_process = "aq::show(); before process_devices";
constexpr const char* autodetect_after_process = "aq::show(); after process_devices()";

}  // namespace dlgmsg
