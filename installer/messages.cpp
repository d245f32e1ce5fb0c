#include "messages.h"

namespace msg {

const char* const RELEASE = "01.02.04";
const char* const RELEASE_SERIES = "01.02.";

const char* const TRACKING_MISMATCH =
    "Installation error: Vornsafe was previous installed using a different\n"
    "distribution method.  To install it, you must select a compatible method\n"
    "now.  For example, if you installed an RPM before, you must install an\n"
    "RPM now.\n"
    "The specific error is:\n"
    "%s\n\n";
const char* const NO_FULL_SCREEN =
    "vorn.install: the full-screen interface cannot be started here; run it with -terse\n";
const char* const MAIN_WINDOW_TITLE = " Vornsafe Installation / Upgrade / Configuration ";
const char* const MAIN_WINDOW_NOTICE = "F1 Help    F2 Leave the installer    Tab Next field";
const char* const WAIT_LABEL = "Please Wait....";
const char* const AUTODETECT_LABEL = "Autodetecting Devices";

const char* const WELCOME_TERSE = "Vornsafe 01.02.04 Installation Manager\n\n";
const char* const WELCOME_PAGE =
    "\\cVornsafe 01.02.04 Installation Manager\n\n"
    "This program will take you through the steps required to install, upgrade, and/or configure "
    "Vornsafe on this system.";
const char* const ROOT_REQUIRED_TERSE = "Vornsafe may only be installed as  root  .\n";
const char* const ROOT_REQUIRED_PAGE =
    "Sorry, but you must be logged in as  root  to install Vornsafe or autodetect devices.";
const char* const CLOSING_TERSE = "\nCommand-line Installation / Setup Complete\n\n";
const char* const CLOSING_PAGE =
    "\\cInstallation / Setup Complete\n\n"
    "Vornsafe has been installed and configured.  To set up backups, please run "
    "``/usr/lib/vorn/bin/vornmenu''; to run a scheduled backup now, ATTENDED, run "
    "``/usr/lib/vorn/bin/vorn.nightly -H NAME''.  If you have virtual files, please list them /etc/vorn.virtual.  If you want to "
    "back up raw data partitions, list them in /etc/vorn.raw.\n\n"
    "\\cThanks for using Quelmark Vornsafe!";
const char* const VERY_TERSE_NOTICE =
    "To continue installation, run: ``vornmenu'' for interactive setup, or use\n"
    "``/usr/lib/vorn/bin/vorn.install -terse -host backup1.example.com'\n"
    "for minimal setup.\n\n"
    "Using -terse will *not* configure any devices, scheduled backups, etc.\n"
    "automatically; you must use vornmenu or vorn.install to do this manually\n"
    "or use vorn.cfgmgr to import a Vornsafe configuration.  See the manual\n"
    "for more information about these programs.\n";

const char* const AUTODETECT_NOT_REQUIRED = "Autodetection Not Required, Skipped.\n";
const char* const AUTODETECT_RECOMMENDED =
    "Autodetection Recommended, Install with -autodetect_ok or   Run vorn.autodetect .\n";
const char* const AUTODETECT_SKIPPED = "Autodetection skipped, run /usr/lib/vorn/bin/vorn.autodetect";
const char* const AUTODETECTING = "Autodetecting resources...\n";
const char* const NO_DEVICES_DETECTED = "No (new) devices detected\n";
const char* const NO_MEDIA_TERSE =
    "WARNING: no media detected in %s.  Default values may be substituted for\ncorrect ones.\n";
const char* const DETECTED_RESOURCE = "Detected resource: %s as %s\n";
const char* const UNKNOWN_DEVICE = "(unknown)";
const char* const ASSOCIATE_WARNING =
    "WARNING: run vornmenu:Admin:Define Resources to associate tape drives and\nautochangers.\n";
const char* const FIRST_DRIVE_ELEMENT = "dt0";

const char* const CHECKING_LEGACY = "Checking for Legacy Schedules";
const char* const LEGACY_FAILED_PAGE =
    "An error has occured while translating schedules from a previous version of Vornsafe.";
const char* const LEGACY_FAILED_TERSE = "Unable to translate existing schedules.\nAborting Installation.\n";
const char* const LEGACY_UPDATED =
    "%d legacy schedules from a previous version of Vornsafe have been updated for use in 01.02.04.\n";
const char* const LEGACY_USES_ONE = "It uses ";
const char* const LEGACY_USES_MANY = "One or more of these use ";
const char* const LEGACY_AUTOLOADER =
    "an autoloader.  You must check to be sure the appropriate media will be loaded each night.\n";
const char* const LEGACY_BOOTABLE =
    "If you want to make Bootable Backup Tapes,you will need to re-enable them per schedule (use "
    "vornmenu:Schedule:Basic (or Advanced) Schedule, then select the Notify/Advanced button).\n";
const char* const LEGACY_CONVERTED_TERSE = "%d legacy schedules converted.\n";
const char* const LEGACY_REVIEW_CHANGER = "You must review the autochanger configuration of these schedules.\n";
const char* const CHECKING_ADVANCED = "Checking for Advanced Schedules";
const char* const SCHEDULE_OFFER =
    "\\cUnattended Backup Scheduling\n\n"
    "Vornsafe can perform UNATTENDED (scheduled) backups.  Would you like to schedule these now?  This is "
    "highly recommended.\n\n"
    "The Basic Schedule made here can be changed later with vornmenu (Schedule:Basic Schedule).";
const char* const SCHEDULE_NOW = "Schedule A Backup Now";
const char* const SYSTEM_SEQUENCE_MADE =
    "Created the backup sequence ``%s'' of the domain ``%s'': every file below /\n"
    "except /proc, /sys and the names listed in ``%s''.\n";
const char* const SYSTEM_SEQUENCE_FAILED = "Unable to store the backup sequence ``%s''.\n";
const char* const SCHEDULE_NOT_NOW = "Do NOT Schedule A Backup Now";
const char* const SCHEDULE_LATER =
    "To setup or change the UNATTENDED backup type, please run ``/usr/lib/vorn/bin/vornmenu'' and select "
    "Schedule:Basic Schedule, or Schedule:Advanced Schedule for schedules of your own.";
const char* const SCHEDULE_TERSE =
    "\nTo setup, change, or review the UNATTENDED backup configuration, please\n"
    "run ``/usr/lib/vorn/bin/vornmenu'' (Schedule:Basic Schedule) after installation\n"
    "completes.\n";

const char* const VIRTUAL_TERSE =
    "\nIf you have virtual (sometimes called sparse) files, you should list\n"
    "their filenames in the file ``/etc/vorn.virtual'' if you have not already\n"
    "done so.  If you do not have virtual files, no action is required.\n";
const char* const VIRTUAL_PAGE =
    "\\cVirtual File Check\n\n"
    "If you use any applications (such as databases) which create virtual (sparse) files, Vornsafe must be "
    "told to back them up specially.  A BACKGROUND check can be started to scan for virtual files now, and "
    "e-mail ``root'' when complete.\n\n"
    "This check can impact system performance while it is running.";
const char* const VIRTUAL_STARTED =
    "The virtual file check has been started.  When complete, ``root'' will receive email.\n\n"
    "It is a good idea to review the file /etc/vorn.virtual once the check has completed.\n\n"
    "Backups run before the check is done will still work, but some virtual files may be backed up as "
    "non-virtual.";
const char* const VIRTUAL_SKIPPED =
    "If you wish to start the virtual file check later, run /usr/lib/vorn/bin/vorn.vfind .  You can also edit "
    "the file /etc/vorn.virtual to add files yourself.";

const char* const RUNNING = "running: '%s'\n";
const char* const CHECKING_OLD_VERSIONS = "Checking for old versions of Vornsafe...\n";
const char* const VERY_OLD_VERSION_TERSE =
    "Detected a very old version of Vornsafe.\n"
    "Please remove it and restart the installation.\n\n"
    "Installation will be aborted.\n";
const char* const VERY_OLD_VERSION_PAGE =
    "A version of Vornsafe was found on your system that must be removed before the installation "
    "of this version of Vornsafe can continue.";
const char* const REMOVE_PREVIOUS_VERSION = "Remove Previous Version";
const char* const ABORT_INSTALLATION = "Abort Installation";
const char* const REMOVAL_FAILED_TERSE =
    "REMOVAL FAILED\n\nThe previous version of Vornsafe could not be removed.\n"
    "/tmp/init.vorn.err contains a transcript.\n";
const char* const REMOVAL_FAILED_PAGE =
    "\\cREMOVAL FAILED!\n\n"
    "The previous version of Vornsafe could not be removed, so this version was not installed.  "
    "Please check the file /tmp/init.vorn.err for a full transcript of the removal!";
const char* const REMOVAL_FAILED_LOG = "vorn.rmv returned %d\n";
const char* const UPGRADE_PROCEEDING = "Installation of Vornsafe 01.02.04 files proceeding...\n";
const char* const LAST_CHANCE_PAGE =
    "We will now upgrade to Vornsafe 01.02.04 on your system.  This is your last chance to abort "
    "the installation without erasing anything.";
const char* const BACKING_UP_CFG = "Backing up vorn.cfg to vorn.cfg00\n";
const char* const UPDATING_CFG_FILES = "Updating Vornsafe configuration files...\n";
const char* const RUNNING_SETUP_SCRIPT = "Running Vornsafe installation setup script...\n";
const char* const INIT_RETURNED = "vorn.init returned %d\n";
const char* const INSTALL_FAILED_PAGE =
    "\\cINSTALLATION FAILED!\n\n"
    "Quelmark Vornsafe did not install properly.  Please check the file /tmp/init.vorn.err for a "
    "full transcript of the installation!";
const char* const INSTALL_FAILED_TERSE =
    "INSTALLATION FAILED\n\nVornsafe did not install properly.\n/tmp/init.vorn.err contains a transcript.\n";
const char* const FAILED_EXIT_CODE = "FAILED: exit code is %d\n";
const char* const EXTRACTION_FAILED_LOG = "tar returned %d\n";
const char* const ARCHIVE_DAMAGED_LOG = "the distribution archive is damaged, nothing was installed: %s\n";
const char* const STAGING_FAILED_LOG = "cannot put the distribution in place: %s\n";
const char* const BOOTSTRAP_FAILED_LOG = "cannot write the bootstrap configuration '%s'\n";
const char* const RESCUE_IMAGES_REMOVED_PAGE =
    "Vornrescue images have been REMOVED so you are not using old images with a new product.  "
    "Please re-make these images or bootable backups will fail (vornmenu:Admin:Make Vornrescue Media).";
const char* const MANUAL_LARGE_FILE = "Manually Selected Large-File Binaries\n";
const char* const PREVIOUS_LARGE_FILE = "Using Large-File Binaries from Previous Install\n";
const char* const DEFAULT_LARGE_FILE = "Defaulting to Large-File Binaries\n";
const char* const CHOOSER_PROMPT = "Press ENTER To Select Choice";
const char* const RERUNNING = "Re-Running Installation System To Finish Install!\n";
const char* const RERUN_FAILED =
    "An error has occured installing Vornsafe.  Please run\n"
    "/usr/lib/vorn/bin/vorn.install manually!\n\n"
    "Command was: '%s'\n";
const char* const VORNMENU_NOT_FOUND_LOG = "error: vornmenu not found.\n";
const char* const VORNMENU_NOT_FOUND_TERSE = "Unable to locate vornmenu.\n";
const char* const VORNMENU_ALREADY_REPLACED = "notice: vornmenu already replaced\n";
const char* const CANNOT_LINK = "error: unable to create link '%s'\n";
const char* const CANNOT_UNLINK = "error: unable to unlink '%s'\n";
const char* const CANNOT_WRITE_WRAPPER = "error: unable to write '%s'\n";
const char* const MENU_WRAPPER_SCRIPT =
    "#!/bin/sh\n"
    "# Vornsafe SS Configuration Script\n"
    "#\n"
    "# The installation of Vornsafe is not finished yet.  This script stands in\n"
    "# for the menu program until it is; the menu program itself is kept as\n"
    "# vornmenu.real and comes back when the installation completes.\n"
    "\n"
    "# This script will cause installation to continue.\n"
    "\n"
    "B=\"$(basename \"$0\")\"\n"
    "[ \"$B\" != \"vornmenu\" ] && exit 0\n"
    "/usr/lib/vorn/bin/vorn.install \"$@\" 2>/tmp/vorn.rpm.err\n"
    "exit $?\n";

const char* const MWII_FROM_STAGE2 = "maybe_write_ii: from stage2, error=%d";
const char* const MWII_VERSION = "mwii: version == %ld";
const char* const MWII_WRITING = "writing install info, lf==%d";
const char* const INSTALL_INFO_DAMAGED = "load_install_info: '%s' is damaged, removed without applying it\n";
const char* const TRACKING_TEXT = "Current Mode: %s, Previous Mode: %s";
const char* const CHECKING_LEGACY_LOGS = "Checking for legacy logfiles...\n";

const char* const PCMERGE_ENTERING = "pcmerge: entering";
const char* const PCMERGE_SHOW_ORDER = "pcmerge: about to show_order";
const char* const PCMERGE_ORDER = "show_order: '%s'";
const char* const PCMERGE_ORDER_TEXT = "pcmerge:entering";
const char* const PCMERGE_BACK_FROM_ORDER = "pcmerge: back from show_order";
const char* const PCMERGE_GETTING = "pcmerge: getting %d/%d";
const char* const PCMERGE_GOT = "pcmerge: got %d";
const char* const PCMERGE_PCID = "pcmerge: pcid is '%s'";
const char* const PCMERGE_SRC = "pcmerge: src is 0x%lx '%s'";
const char* const PCMERGE_DOMAIN = "pcmerge: doing vdomain modifications";
const char* const PCMERGE_STARTING = "pcmerge: starting merge";
const char* const PCMERGE_NOT_DESTROYING = "pcmerge: NOT destroying src";
const char* const PCMERGE_NOT_FREEING = "pcmerge: NOT freeing src";
const char* const PCMERGE_DONE = "pcmerge: done";
const char* const MERGE_ENTERING = "merge_one: entering, '%s'";
const char* const MERGE_BUF = "merge_one: buf=='%s'";
const char* const MERGE_INSTANTIATED = "merge_one: instantiated as 0x%lx";
const char* const MERGE_INSTANTIATED_ORIGINAL = "merge_one: instantiated as original '%s' as 0x%lx";
const char* const MERGE_SKIPPING = "merge_one: skipping '%s'";
const char* const MERGE_UPDATED = "merge_one: updated '%s' from '%s' to '%s'";
const char* const MERGE_COPIED_ORIG = "merge_one: copied orig '%s' from '%s' to '%s'";
const char* const MERGE_SRC_PCID = "merge_one: src->pcid '%s'";
const char* const MERGE_ABOUT_TO_COMMIT = "merge_one: about to commit, etc. (src=='%s')";
const char* const MERGE_COPY = "merge_one: '%s'";
const char* const MERGE_COPY_FAILED = "merge_one: cannot copy '%s' to '%s': %s\n";
const char* const MERGE_DONE = "merge_one: done";
const char* const MERGE_NULL = "(NULL)";
const char* const DIP_GETTING = "dip: getting %d/%d";
const char* const DIP_GOT = "dip: got %d";
const char* const DIP_GOT_ID = "dip: got '%s'";
const char* const DIP_GETTING_ID = "dip: getting '%s'";
const char* const DIP_DESTROYING = "dip: destroying pconfig";

const char* const BOOTSTRAP_TEXT =
    "#!/bin/sh\n"
    "#\n"
    "# vorn.cfg: defaults for the Vornsafe programs and utilities\n"
    "# Revision 01.02.04\n"
    "#\n"
    "#                 Vornsafe Bootstrap Configuration\n"
    "#\n"
    "# Most settings have moved into /usr/lib/vorn/config/master.cfg and into\n"
    "# the domain and job records; set them there.\n"
    "#\n"
    "# THIS FILE WILL BE OVERWRITTEN WITH NEW INSTALLATIONS!\n"
    "#\n"
    "\n"
    "##################################################################\n"
    "#                      System-Wide Defaults\n"
    "##################################################################\n"
    "\n"
    "# Home directory of the suite\n"
    "VORNDIR=/usr/lib/vorn\n"
    "# Programs of the suite\n"
    "VORNBIN=/usr/lib/vorn/bin\n"
    "# Links to the commands the suite chooses (remote transport)\n"
    "VORNBINLINK=/usr/lib/vorn/bin/links\n"
    "# Files of the suite's own that users do not edit\n"
    "VORNSYS=/usr/lib/vorn/system\n"
    "# Files kept by the installer\n"
    "VORN_INST_DIR=/usr/lib/vorn/system/install\n"
    "# Configuration records delivered with the suite\n"
    "VORN_SYS_PCONF=/usr/lib/vorn/system/pconfig\n"
    "# Configuration files\n"
    "VORNCFG=/usr/lib/vorn/config\n"
    "# Catalog databases\n"
    "VORNDBF=/usr/lib/vorn/database\n"
    "# Catalog lists and job directories\n"
    "VORNCAT=/usr/lib/vorn/lists\n"
    "# Text files of the menus\n"
    "VORNTXT=/usr/lib/vorn/config/text\n"
    "# Named pipes\n"
    "VORNPIPE=/usr/lib/vorn/system/pipes\n"
    "# Lock files\n"
    "VORNLOCK=/usr/lib/vorn/system/locks\n"
    "# Message templates\n"
    "VORNTMPL=/usr/lib/vorn/system/templates\n"
    "# Base of a non-root user's own catalog and database directories (%%H: the user's home)\n"
    "VORN_USER_DIR=%%H/.vorn\n"
    "# Name of this machine as the suite knows it\n"
    "MACHINE=\"%s\"\n"
    "# Operating system\n"
    "VORNCFG_OPSYS=\"OpenServer 5\"\n"
    "\n"
    "# Commands of this machine, used at least by the virtual-file finder\n"
    "PINGCMD=\"ping -c 1\"\n"
    "PINGEND=\"\"\n"
    "MAILPRG=\"mail\"\n"
    "ECHO=\"echo\"\n"
    "FLOPPY_SUPPORT=Y\n"
    "CDR_SUPPORT=Y\n"
    "OBDR_SUPPORT=Y\n"
    "\n"
    "# Arithmetic for the scripts of the suite\n"
    "EXPR=%s\n"
    "\n"
    "# Remote command: %%s is replaced by the machine name and the command to run\n"
    "# is appended.  Examples:\n"
    "#   VORN_RCMD=\"rcmd %%s\"\n"
    "#   VORN_RCMD=\"rsh %%s\"\n"
    "#   VORN_RCMD=\"ssh -x %%s\"\n"
    "VORN_RCMD=\"%s/bin/links/rcmd %%s\"\n"
    "\n"
    "##################################################################\n"
    "#              Settings for vornmenu and vorn.nightly\n"
    "##################################################################\n"
    "\n"
    "swtch=bkf\n"
    "LABEL=YES\n"
    "VORNBLK=64\n"
    "VORNSLEEP=0\n"
    "\n"
    "##################################################################\n"
    "#                  Settings for vorn.nightly only\n"
    "##################################################################\n"
    "\n"
    "# Seconds to wait before reading a label\n"
    "RLSLEEP=5\n"
    "# Seconds between backup and verify\n"
    "BRSLEEP=5\n"
    "# Virtual-file limits in KB\n"
    "VLIMK=32\n"
    "VMINSZK=1024\n"
    "\n"
    "##################################################################\n"
    "#                    Settings for vornmenu only\n"
    "##################################################################\n"
    "\n"
    "SLEEP=0\n"
    "VB=OFF\n"
    "\n"
    "##################################################################\n"
    "#                        Sequence Defaults\n"
    "##################################################################\n"
    "\n"
    "##################################################################\n"
    "#                          Job Defaults\n"
    "##################################################################\n"
    "\n"
    "# Check for logged-in users before a backup: YES or NO\n"
    "VJOB_USERCHECK=YES\n"
    "\n"
    "##################################################################\n"
    "#                 Do not change the settings below\n"
    "##################################################################\n"
    "\n"
    "# Must always be NO for the Vornsafe menu system\n"
    "TAPE_LABEL=NO\n"
    "# Must always be NO for the Vornsafe menu system\n"
    "SCSI_SUPPORT=NO\n"
    "# Must always be NONE for the Vornsafe menu system\n"
    "COMPRESS_CONFLICT=NONE\n";

const char* const LEGACY_CRONTAB_KEPT = "convert_legacy_schedules: the crontab as it was is kept in '%s'\n";
const char* const LEGACY_CRONTAB_UNKEPT = "convert_legacy_schedules: cannot keep the crontab in '%s'; nothing converted\n";
const char* const LEGACY_SAVE_FAILED = "convert_legacy_schedules: cannot save '%s'\n";
const char* const LEGACY_BAD_LINE =
    "convert_legacy_schedule: the line '%s' names no schedule that can be made (its -c name must be a record "
    "name); it is not converted, the kept crontab holds it\n";

const char* const HOSTNAME_INFO =
    "\\cFully Qualified Host Name\n\n"
    "The fully qualified host name must contain the node name of this machine and its domain "
    "name, joined by a point, for example \"backup1.example.com\": the node name is "
    "\"backup1\" and the domain name is \"example.com\". It may hold letters, digits, "
    "'-', '.' and '_' only.";

const char* const HOSTNAME_PROMPT = "Please Enter Your FULLY QUALIFIED Host Name";
const char* const HOSTNAME_EXAMPLE = "(e.g., backup1.example.com)";
const char* const HOSTNAME_STATUS = "Enter the FQHN of this machine";

const char* const SETTING_FQHN = "Setting fully-qualified host name...\n";
const char* const MISSING_DOMAIN =
    "Missing Domain Name!\n"
    "Please run again with -host and the fully-qualified host name, for example\n"
    "    -host backup1.example.com\n"
    "or give the domain name with the -domain option.\n"
    "The detected host name is ``%s''; for example\n"
    "    -domain example.com\n"
    "would give the fully-qualified host name %s.example.com\n";
const char* const NO_FQHN =
    "No Fully-Qualified Host Name!\n"
    "Please run again with -host and the fully-qualified host name, for example\n"
    "    -host backup1.example.com\n";
const char* const INVALID_FQHN =
    "Invalid Fully-Qualified Host Name!\n"
    "The host name ``%s'' may hold letters, digits, '-', '.' and '_' only.\n"
    "Please run again with -host and a valid name (not ``%s'').\n";
const char* const CONFIGURING_NOTIFIERS = "Configuring default Notifiers...\n";
const char* const UPDATING_NOTIFIERS = "Updating default Notifier information...\n";
const char* const NO_TRANSPORT =
    "No remote transport command (rsh / rcmd / ssh / etc.) found.  Remote operations are disabled.";
const char* const USING_SSH_TRANSPORT = "Using the Secure Shell (ssh) for remote transport.";
const char* const TRANSPORT_QUESTION =
    "\\cRemote Transport Selection\n\nVornsafe has detected both the Remote Shell (rsh / rcmd) and the "
    "Secure Shell (ssh).  Which would you like to use for remote data transport?\nNOTE: you MUST set up peer "
    "permissions properly for whichever you select before Vornsafe will be able to use it.";
const char* const TRANSPORT_RSH = "Use Remote Shell (fast, no encryption)";
const char* const TRANSPORT_SSH = "Use Secure Shell (slower, encryption)";
const char* const TRANSPORT_LINK_FAILED = "vorn.install: cannot link %s to %s: %s\n";

const char* const VOLUTION_CREATED = "Created Volution Schedule.\n";
const char* const VMS_ENABLED_TERSE = "%s Backups Are Enabled\n";
const char* const VMS_ENABLED =
    "\\c%s Backups\nVornsafe is currently configured to handle %s backups specially.To change this, run "
    "vorn.install with the -ask_vms option.";
const char* const VMS_GONE_TERSE = "Disabling %s Backups -- %s no longer installed\n";
const char* const VMS_GONE =
    "Vornsafe is configured to back up %s, but it appears to be no longer installed.  %s backups will be "
    "disabled.";
const char* const VMS_QUESTION =
    "\\c%s\n\nVornsafe can back up %s and the LDAP database automatically through the Basic Schedule.\n"
    "Would you like to enable this?";
const char* const VMS_ENABLE_ANSWER = "Enable %s Special Processing";
const char* const VMS_DONT_ENABLE = "Don't Enable";
const char* const VMS_NOT_DETECTED_TERSE = "%s Not Detected - Ignoring Command-line Option\n";
const char* const VMS_NOT_DETECTED = "%s not detected.\nSpecial %s Processing is disabled.";
const char* const VMS_UNWRITABLE = "Unable to write VMS configuration!";
const char* const VMS_CANNOT_FIND = "Cannot find ``%s''\n";

const char* const DEVICE_SELECTION =
    "\\cBackup Device Selection\n\nAbout to select a default resource (device) to be used for both ATTENDED and "
    "UNATTENDED Vornsafe backups. The selected resource can be changed later through vornmenu. (See manual for "
    "more information on vornmenu.)";
const char* const TAPEALERT_CONTINUE = "Continue";
const char* const DEVICE_SELECTED =
    "You have selected your default backup resources.\nSelect [Save] to write the configuration files, or "
    "[Exit] to exit with out saving the configuration files.";
const char* const DEVICE_CHANGER =
    "This resource is associated with the autochanger %s:%s.\nDo you want to make this your default changer as "
    "well?";
const char* const DEVICE_CHANGER_ROOT =
    "\n\nIf you select Yes, nightly backups will automatically change tapes.  You may edit the file "
    "/usr/lib/vorn/config/vorn.tapelist to select which tapes are used.";

}  // namespace msg
