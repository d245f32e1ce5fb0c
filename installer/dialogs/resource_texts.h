// The texts of the resource dialogs (resource pages, resource dialog, the
// resource list, the device selection and the changer association).
// Formats are named with their arguments.
#pragma once

namespace resmsg {

// Resource page 1.
constexpr const char* page1_title = " General Resource Information ";
// The captions of page 1 start at column 0 and their fields at dialog_form::FIELD_COLUMN; a
// caption that reaches that column runs into its field.
constexpr const char* type_caption = "Resource Type";
constexpr const char* name_caption = "Resource Name";
constexpr const char* desc_caption = "Description";
constexpr const char* assoc_caption = "Changer Assoc";
constexpr const char* cnode_caption = "Control Node";
constexpr const char* iface_caption = "Interface";
constexpr const char* change_hint = "Change as appropriate";
constexpr const char* assoc_status = "Press ENTER to Change Autochanger Association";
constexpr const char* iface_status = "Press Left / Right To Select";
// The position is the stored interface value: 0 SCSI, 1 IDE / ATAPI, 2 Other. Reordering the names
// would relabel existing resources, and the form adds exactly three items.
constexpr const char* iface_names[3] = {"SCSI", "IDE / ATAPI", "Other"};
// The association button's label only until page 1 is loaded; load then replaces it.
constexpr const char* none = "NONE";
// Replaces the association on the button when the resource is itself a changer.
constexpr const char* modify_devices = "Modify Associated Devices";
// Shown when the changer or the drive element of the association is missing.
constexpr const char* standalone = "Standalone Device";
// Each accepted character is listed by itself, in both cases for letters. Blank and slash are
// absent, so a resource name can contain neither.
constexpr const char* name_chars = "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ1234567890-_=+:,.";
// A description is free text: every printable character, UTF-8 included
// (the record stores any text safely).
constexpr const char* desc_chars = nullptr;
// The resource manager stores each value between double quotes.
constexpr const char* desc_refused = "\"";
// The characters of a resource name plus the slash, which a device path such as /dev/sg0 needs.
constexpr const char* cnode_chars = "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ1234567890-_=+:,./";

// Resource page 2.
constexpr const char* tape_title = " Tape Drive Information ";
// The page 2 titles are picked by type number in show_type, so a new title also needs its place in
// that table.
constexpr const char* changer_title = " Media Jukebox Information ";
constexpr const char* cdrom_title = " CD-ROM / CD-R / CD-RW Information ";
constexpr const char* dvd_title = " DVD / DVD-R / DVD-RAM Information ";
constexpr const char* other_title = " Other Device Information ";
// The same set as cnode_chars, shared by the data, no-rewind and mount node fields.
constexpr const char* node_chars = "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ1234567890-_=+:,./";
// The minus sign is there for -1, the drive's default. The set limits the characters, not their
// order; atol or atoi makes the value when the page is saved.
constexpr const char* number_chars = "-1234567890";
constexpr const char* dnode_caption = "Data Node";
constexpr const char* dnode_status = "Enter The [Rewind] Data Node";
constexpr const char* nrnode_caption = "No Rewind Node";
constexpr const char* nrnode_status = "Enter the No-Rewind Data Node";
constexpr const char* tblk_caption = "Tape Block Size";
// This size is in bytes, while page 3's block size counts 512-byte blocks: 32768 here is 64 there.
constexpr const char* tblk_status = "Enter the Hardware Tape Block Size in Bytes, or -1 for Default";
constexpr const char* locth_caption = "Locate Threshhold";
// An empty field is saved as -1 too, and so is an empty tape block size.
constexpr const char* locth_status = "Enter the Locate Threshold in Megabytes, or -1";
// The length of this text places its box: 21 characters put it at column 22. A longer caption
// moves the box to the right.
constexpr const char* tapealert_caption = "TapeAlert(tm) Support";
// The letters in brackets must match the box's state letters, "AYN"; their order in this sentence
// does not matter.
constexpr const char* tapealert_status = "Select Tapealert Status: [Y]es, [N]o, or [A]uto";
constexpr const char* part_caption = "Partition";
// The choices match the box's letters "C01"; C is stored as -1.
constexpr const char* part_status = "Select Partition: [0], [1], or [C]urrent";
constexpr const char* manual_check = " Manual Check ";
constexpr const char* manual_check_status = "Auto Detect the Locate Threshold for this Drive";
// This caption and the three after it also serve as the status text of their boxes, so a change
// shows in both places.
constexpr const char* postload_caption = "Load after changer op.";
constexpr const char* preunload_caption = "Unload before changer op.";
constexpr const char* barcode_caption = "Barcode Support";
// Worded the other way round from the stored value: Yes here clears nowait in the resource.
constexpr const char* wait_caption = "Wait for Device Ready";
constexpr const char* ldly_caption = "Load Delay";
// Whole seconds; an empty field is saved as 0.
constexpr const char* ldly_status = "Enter the DTE Load Delay in Seconds";
constexpr const char* mnode_caption = "Mount Device Node";
constexpr const char* mnode_status = "Enter the Mount (Block) Device";
constexpr const char* cdwbuf_caption = "Record Buffer (K)";
constexpr const char* cdwbuf_status = "Enter the Recording Buffer Size in Kilobytes";
constexpr const char* eject_caption = "Needs Eject?";
// The text behind this caption is a label, worked out from the resource's write commands, and it
// is not written back.
constexpr const char* media_caption = "Writable Media:";
constexpr const char* burnproof_caption = "BurnProof(tm)?";
constexpr const char* hdbuf_caption = "Buffer Whole Disc?";
// Stands to the right of its field, so an entry of 8 reads "8 x Speed".
constexpr const char* speed_caption = "x Speed";
constexpr const char* seek_caption = "Device Can Seek?";
constexpr const char* cannot_write = "(Device Cannot Write)";
// Stands for a null or empty name, data node or control node in the report of an unsupported type.
constexpr const char* unnamed = "(unnamed)";
// The end of an edit of a resource of a type the pages do not know.
constexpr const char* reset_terminal = "stty sane";
constexpr const char* unable_to_edit = "*** Unable to edit resource ***\n";
// These texts are used as fprintf formats, so their conversions must fit the arguments: an int for
// the type and the interface, a string for the others.
constexpr const char* unsupported_type = "resource_question2:  unsupported type %d!\n";  // type
constexpr const char* offending = "resource_question2:  Offending resource: '%s'\n";   // name
// The blanks line the quoted value up with the one in the resource line above; the control node
// and interface lines are padded the same way.
constexpr const char* offending_dnode = "resource_question2:               dnode: '%s'\n";
constexpr const char* offending_cnode = "resource_question2:               cnode: '%s'\n";
constexpr const char* offending_iface = "resource_question2:               iface: %d\n";
// Printed only when loading fails; the end during a save reports the type line alone.
constexpr const char* must_exit = "*** Must Exit ***\n";

// Resource page 3.
constexpr const char* page3_title = " Default Backup Properties ";
constexpr const char* volsz_caption = "Volume Size (K)";
// Kilobytes, as in the suggested sizes below; an empty field is saved as 0.
constexpr const char* volsz_status = "Enter the Vornsafe Volume Size in Kilobytes, or 0";
constexpr const char* eblk_caption = "Vorn Block Size";
// An entry of 64 means 64 * 512 = 32768 bytes.
constexpr const char* eblk_status = "Enter the Vornsafe Block Size in 512-byte Blocks";
constexpr const char* comp_caption = "Compression";
// N, H and S are the box's letters, stored as 0, 1 and 2.
constexpr const char* comp_status = "Select [H]ardware [S]oftware or [No] Compression";
constexpr const char* dbuf_caption = "Double Buffering";
constexpr const char* dbuf_status = "Use Double Buffering During Backups: [Y]es [N]o";
// The sizes are in kilobytes, the unit of the volume size field, and can be typed in as shown:
// 665984 is just over 650 * 1024 = 665600.
constexpr const char* cd_sizes = "Suggested Volume Sizes: 665984 for 74min, 719680 for 80min";
// The GB of the disc names are powers of ten: 4472832 * 1024 is about 4.58 billion bytes, which
// stays below 4.7 billion.
constexpr const char* dvd_sizes = "Suggested Volume Sizes: 4472832 for 4.7GB/side, 2437120 for 2.6GB/side";

// The resource dialog.
constexpr const char* new_prompt = "Please Select The New Resource Name And Type";
// Each message for a required value ends with a line break, so that several can follow one another
// in the one string validate returns.
constexpr const char* no_dnode = "You Must Supply a Data Node.\n";
constexpr const char* no_eblk = "You Must Supply a Vornsafe Block Factor.\n";
constexpr const char* no_cnode = "You Must Supply a Control Node.\n";
constexpr const char* no_nrnode = "You Must Supply a No-Rewind Node.\n";
constexpr const char* no_mnode = "You Must Supply a Mount Node.\n";
constexpr const char* mnode_directory = "The Mount Node Should Be a Device Node, NOT a Directory!\n";
constexpr const char* no_desc = "You Must Supply a Description.\n";
constexpr const char* correct_problems = "Correct Problems";
constexpr const char* save_failed = "The resource %s could not be saved (status %d).";  // id, status

// The resource list.
constexpr const char* list_title = " Resource List ";
constexpr const char* resource_caption = "Resource : ";
constexpr const char* machine_caption = "Machine : ";
constexpr const char* no_resources = "(No Resources)";
constexpr const char* new_entry = "[NEW]";
constexpr const char* new_entry_desc = "Create New Resource";
constexpr const char* contacting = " Contacting Machine... Please Wait ";
constexpr const char* scanning = " Scanning Resources... Please Wait ";
constexpr const char* scan_error = " ERROR: %s ";  // check_machine's status text
constexpr const char* bad_machine = "Invalid Machine Name";
constexpr const char* too_many = " Only The First %d Resources Are Listed ";  // count
constexpr const char* must_select =
    "You must select a resource here.  If no resources are visible, select a different machine or run vorn.resmgr.";
constexpr const char* ok = "OK";
constexpr const char* retry = "Retry";
constexpr const char* exit = "Exit";
// Both arguments must be strings; where no delete hint is wanted, pass an empty string, since
// printf does not define a null %s.
constexpr const char* usage =
    "To select a different resource, use the Up / Down arrow keys while the %s button is highlighted.  To view "
    "resources on a different machine, press the TAB key and type the system name in the \"Machine\" field, and "
    "press ENTER.%s";  // Next label, delete hint
constexpr const char* delete_usage = "Press F6 Or CTRL-X To Delete A Resource";
constexpr const char* delete_hint = "Press F6 Or CTRL-X To Delete";
// A machine name: host-name characters.
constexpr const char* machine_chars = "aAbBcCdDeEfFgGhHiIjJkKlLmMnNoOpPqQrRsStTuUvVwWxXyYzZ1234567890-_.";

// The device selection.
constexpr const char* primary_title = " Select Primary Device ";
constexpr const char* overflow_title = "Select Overflow Device";
constexpr const char* primary_notice = "This will be the Primary Resource used.";
constexpr const char* overflow_notice =
    "This will be the Overflow Resource used, when the medium in the Primary Resource is full.";
// The element is passed as a string too, and the pair has the same changer:element form as the
// association button on page 1.
constexpr const char* changer_question =
    "This resource is associated with the autochanger %s:%s.\nDo you want to use this to automatically change "
    "tapes?";  // changer id, drive element
constexpr const char* use_changer = "Use Autochanger";
constexpr const char* no_changer = "Do NOT Use Autochanger";

// The changer association.
constexpr const char* assoc_title = " Autochanger & Resource Association ";
constexpr const char* assoc_instructions =
    "To associate a drive with a changer, highlight a changer:dt[x]: line in the left window and press [Enter]. "
    "Then use the arrows to select a drive in the right window and press [Enter]. Use [Tab] to switch windows.";
constexpr const char* changer_list_caption = "Changer DT Entry";
constexpr const char* drive_list_caption = "Data Trans. Element";
constexpr const char* auto_changer_caption = "Auto Changer : ";
constexpr const char* dt_element_caption = "DT Element :";
constexpr const char* unsaved_changer =
    "This autochanger has not been saved.\nIf you want to modify it its device associations, you must save it "
    "before continuing.\n";
constexpr const char* no_elements =
    "No autochanger elements detected.\nEither your Autochanger is incorrectly configured in the Vornsafe resource "
    "manager, or you do not have such a device attached.";
constexpr const char* saving_title = " Saving Changes ";
constexpr const char* saving_text = "Please Wait While Changes Are Saved...";
// The count comes first and is an int, the machine is a string; swapping them breaks the printf
// call.
constexpr const char* too_many_drives = "Only the first %d drives and changers of %s are shown.";  // count, machine
// The format supplies the slash after the directory, so the first argument is given without one.
constexpr const char* changer_show = "%s/vorn.changer -terse show %s";                             // bin, changer
constexpr const char* resmgr_terse = "%s/vorn.resmgr -terse %s";                                   // bin, changer

}  // namespace resmsg
