// Every text vorn.install prints, shows on a page or writes into a file it
// makes. Texts of pages begin with "\c" where a line is centred. printf
// formats are named with their arguments.
#pragma once

namespace msg {

// Release of the suite this installer installs.
extern const char* const RELEASE;         // "01.02.04"
extern const char* const RELEASE_SERIES;  // the first six characters of RELEASE

// Command line and top-level order.
extern const char* const TRACKING_MISMATCH;  // the tracking check's text
extern const char* const NO_FULL_SCREEN;
extern const char* const MAIN_WINDOW_TITLE;
extern const char* const MAIN_WINDOW_NOTICE;
extern const char* const WAIT_LABEL;
extern const char* const AUTODETECT_LABEL;

// Step sequence.
extern const char* const WELCOME_TERSE;
extern const char* const WELCOME_PAGE;
extern const char* const ROOT_REQUIRED_TERSE;
extern const char* const ROOT_REQUIRED_PAGE;
extern const char* const CLOSING_TERSE;
extern const char* const CLOSING_PAGE;
extern const char* const VERY_TERSE_NOTICE;
// Autodetection step.
extern const char* const AUTODETECT_NOT_REQUIRED;
extern const char* const AUTODETECT_RECOMMENDED;
extern const char* const AUTODETECT_SKIPPED;
extern const char* const AUTODETECTING;
extern const char* const NO_DEVICES_DETECTED;
extern const char* const NO_MEDIA_TERSE;     // device name
extern const char* const DETECTED_RESOURCE;  // device name, resource name
extern const char* const UNKNOWN_DEVICE;
extern const char* const ASSOCIATE_WARNING;
extern const char* const FIRST_DRIVE_ELEMENT;
// Schedules step.
extern const char* const CHECKING_LEGACY;
extern const char* const LEGACY_FAILED_PAGE;
extern const char* const LEGACY_FAILED_TERSE;
extern const char* const LEGACY_UPDATED;        // count
extern const char* const LEGACY_USES_ONE;
extern const char* const LEGACY_USES_MANY;
extern const char* const LEGACY_AUTOLOADER;
extern const char* const LEGACY_BOOTABLE;
extern const char* const LEGACY_CONVERTED_TERSE;  // count
extern const char* const LEGACY_REVIEW_CHANGER;
extern const char* const CHECKING_ADVANCED;
extern const char* const SYSTEM_SEQUENCE_MADE;    // sequence, domain, exclude file
extern const char* const SYSTEM_SEQUENCE_FAILED;  // sequence
extern const char* const SCHEDULE_OFFER;
extern const char* const SCHEDULE_NOW;
extern const char* const SCHEDULE_NOT_NOW;
extern const char* const SCHEDULE_LATER;
extern const char* const SCHEDULE_TERSE;
// Virtual-file check.
extern const char* const VIRTUAL_TERSE;
extern const char* const VIRTUAL_PAGE;
extern const char* const VIRTUAL_STARTED;
extern const char* const VIRTUAL_SKIPPED;

// Install operations.
extern const char* const RUNNING;  // command
extern const char* const CHECKING_OLD_VERSIONS;
extern const char* const VERY_OLD_VERSION_TERSE;
extern const char* const VERY_OLD_VERSION_PAGE;
extern const char* const REMOVE_PREVIOUS_VERSION;
extern const char* const ABORT_INSTALLATION;
extern const char* const REMOVAL_FAILED_TERSE;
extern const char* const REMOVAL_FAILED_PAGE;
extern const char* const REMOVAL_FAILED_LOG;  // exit status
extern const char* const UPGRADE_PROCEEDING;
extern const char* const LAST_CHANCE_PAGE;
extern const char* const BACKING_UP_CFG;
extern const char* const UPDATING_CFG_FILES;
extern const char* const RUNNING_SETUP_SCRIPT;
extern const char* const INIT_RETURNED;  // status
extern const char* const INSTALL_FAILED_PAGE;
extern const char* const INSTALL_FAILED_TERSE;
extern const char* const FAILED_EXIT_CODE;  // status
extern const char* const EXTRACTION_FAILED_LOG;  // status
extern const char* const ARCHIVE_DAMAGED_LOG;    // why
extern const char* const STAGING_FAILED_LOG;     // why
extern const char* const BOOTSTRAP_FAILED_LOG;   // path
extern const char* const RESCUE_IMAGES_REMOVED_PAGE;
extern const char* const MANUAL_LARGE_FILE;
extern const char* const PREVIOUS_LARGE_FILE;
extern const char* const DEFAULT_LARGE_FILE;
extern const char* const CHOOSER_PROMPT;
extern const char* const RERUNNING;
extern const char* const RERUN_FAILED;  // program path
extern const char* const VORNMENU_NOT_FOUND_LOG;
extern const char* const VORNMENU_NOT_FOUND_TERSE;
extern const char* const VORNMENU_ALREADY_REPLACED;
extern const char* const CANNOT_LINK;    // path
extern const char* const CANNOT_UNLINK;  // path
extern const char* const CANNOT_WRITE_WRAPPER;  // path
extern const char* const MENU_WRAPPER_SCRIPT;

// Install info and the installed-version marker. The MWII_ lines are trace
// lines (VORN_DEBUG), without their newline.
extern const char* const MWII_FROM_STAGE2;  // exit status
extern const char* const MWII_VERSION;      // record version
extern const char* const MWII_WRITING;      // largefile field
extern const char* const INSTALL_INFO_DAMAGED;  // path
extern const char* const TRACKING_TEXT;  // current mode, previous mode
extern const char* const CHECKING_LEGACY_LOGS;

// Configuration merge: trace lines (VORN_DEBUG) without their newline,
// except MERGE_COPY_FAILED, an error on standard error.
extern const char* const PCMERGE_ENTERING;
extern const char* const PCMERGE_SHOW_ORDER;
extern const char* const PCMERGE_ORDER;  // text
extern const char* const PCMERGE_ORDER_TEXT;
extern const char* const PCMERGE_BACK_FROM_ORDER;
extern const char* const PCMERGE_GETTING;  // index, count
extern const char* const PCMERGE_GOT;      // index
extern const char* const PCMERGE_PCID;     // id
extern const char* const PCMERGE_SRC;      // object address, id
extern const char* const PCMERGE_DOMAIN;
extern const char* const PCMERGE_STARTING;
extern const char* const PCMERGE_NOT_DESTROYING;
extern const char* const PCMERGE_NOT_FREEING;
extern const char* const PCMERGE_DONE;
extern const char* const MERGE_ENTERING;       // id
extern const char* const MERGE_BUF;            // live id
extern const char* const MERGE_INSTANTIATED;   // object address
extern const char* const MERGE_INSTANTIATED_ORIGINAL;  // original id, object address
extern const char* const MERGE_SKIPPING;       // name
extern const char* const MERGE_UPDATED;        // name, old, new
extern const char* const MERGE_COPIED_ORIG;    // name, old, new
extern const char* const MERGE_SRC_PCID;       // id
extern const char* const MERGE_ABOUT_TO_COMMIT;  // id
extern const char* const MERGE_COPY;           // "from -> to"
extern const char* const MERGE_COPY_FAILED;    // from, to, reason
extern const char* const MERGE_DONE;
extern const char* const MERGE_NULL;
extern const char* const DIP_GETTING;        // index, count
extern const char* const DIP_GOT;            // index
extern const char* const DIP_GOT_ID;         // id
extern const char* const DIP_GETTING_ID;     // id
extern const char* const DIP_DESTROYING;

// Bootstrap configuration file: its text, a printf format taking the
// machine name (escaped for double quotes), the expr program and the
// suite's directory.
extern const char* const BOOTSTRAP_TEXT;

// Legacy schedule conversion.
extern const char* const LEGACY_CRONTAB_KEPT;    // path
extern const char* const LEGACY_CRONTAB_UNKEPT;  // path
extern const char* const LEGACY_SAVE_FAILED;     // id
extern const char* const LEGACY_BAD_LINE;        // line

// Host name page.
extern const char* const HOSTNAME_INFO;  // the form a fully qualified host name takes
extern const char* const HOSTNAME_PROMPT;
extern const char* const HOSTNAME_EXAMPLE;
extern const char* const HOSTNAME_STATUS;  // status text of the name field
extern const char* const SETTING_FQHN;
extern const char* const MISSING_DOMAIN;  // name, name
extern const char* const NO_FQHN;         // (name, name: unused)
extern const char* const INVALID_FQHN;    // name, name

// Notifiers and remote transport.
extern const char* const CONFIGURING_NOTIFIERS;
extern const char* const UPDATING_NOTIFIERS;
extern const char* const NO_TRANSPORT;
extern const char* const USING_SSH_TRANSPORT;
extern const char* const TRANSPORT_QUESTION;
extern const char* const TRANSPORT_RSH;
extern const char* const TRANSPORT_SSH;
extern const char* const TRANSPORT_LINK_FAILED;  // link, target, reason

// Default device selection.
extern const char* const DEVICE_SELECTION;
extern const char* const TAPEALERT_CONTINUE;  // the TapeAlert page's button
extern const char* const DEVICE_SELECTED;
extern const char* const DEVICE_CHANGER;       // changer id, drive element
extern const char* const DEVICE_CHANGER_ROOT;  // appended for root

// Volution job and mail-server backups.
extern const char* const VOLUTION_CREATED;
extern const char* const VMS_ENABLED_TERSE;       // short name
extern const char* const VMS_ENABLED;             // product, product
extern const char* const VMS_GONE_TERSE;          // short name, short name
extern const char* const VMS_GONE;                // product, short name
extern const char* const VMS_QUESTION;            // product, product
extern const char* const VMS_ENABLE_ANSWER;       // short name
extern const char* const VMS_DONT_ENABLE;
extern const char* const VMS_NOT_DETECTED_TERSE;  // short name
extern const char* const VMS_NOT_DETECTED;        // product, short name
extern const char* const VMS_UNWRITABLE;
extern const char* const VMS_CANNOT_FIND;         // program

}  // namespace msg
