// The texts of the reading side: listing, restore, overwrite prompt and
// bit-level verification. Callers parse these lines, so each is written
// once, here, exactly as it appears on the output.
#pragma once

namespace vorn::msg {

// Listing.
inline constexpr char member_blocks[] = "%s, %lu blocks ";
// The %d takes an int, and the space before the closing bracket belongs to the text: volume 2
// gives "(Continued from volume 2 )".
inline constexpr char continued_from[] = "(Continued from volume %d )";
// Begins with a newline and ends without one, so it moves to a new line and leaves that line open
// for the text printed next.
inline constexpr char remainder_on[] = "\n(remainder on Vol %d )";
// Differs from remainder_on only in its capital R. Callers match the exact text, so the two cannot
// be merged without changing one of the outputs.
inline constexpr char remainder_on_verify[] = "\n(Remainder on Vol %d )";
// The trailing space keeps this mark apart from what follows on the same line. raw_mark and
// incomplete_mark further down hold the same words without that space, so the two sets are not
// interchangeable.
inline constexpr char raw_device[] = "(Raw Device) ";
inline constexpr char virtual_file[] = "(Virtual file) ";
inline constexpr char incomplete[] = "(Incomplete) ";
// Has no trailing space, unlike the marks around it; text printed directly after it touches the
// bracket.
inline constexpr char disk_image[] = "(Disk Image)";
inline constexpr char compressed[] = "(compressed) ";
// The leading space continues a line that already holds the member's name, and the newline ends
// it. catalog_offset looks for the words "linked to" in a catalog line to recognise a member
// without data.
inline constexpr char hard_linked_to[] = " linked to %s\n";
// The \a is a bell byte that goes out with the text, here just before the newline and in all_okay
// before the exclamation marks. A parser comparing whole lines sees it at that place.
inline constexpr char verification_error[] = "ERROR DURING VERIFICATION!!\a\n";
inline constexpr char all_okay[] = "ALL OKAY\a!!\n";
inline constexpr char verifying[] = "VERIFYING %s FILES...";
inline constexpr char byte_comparison[] = "(Byte by Byte File Comparison)";

// Restore.
inline constexpr char ulimit_exceeded[] = "\nvorn: The file size has exceeded the ulimit!!";
// Like ulimit_exceeded, it brings its newline in front and none at the end, so the next text has
// to start a new line itself.
inline constexpr char ulimit_hint[] = "\nvorn: Set your ulimit to a higher value, and try again";
// The limit is passed as unsigned long. The closing newline matters: ulimit_not_raised and
// ulimit_raised begin with indentation and rely on starting at the left edge.
inline constexpr char larger_than_ulimit[] = "\nvorn: WARNING - This file is larger than the system ulimit of %lu blocks.\n";
inline constexpr char ulimit_not_raised[] =
    "      Attempt to increase the ulimit FAILED and the file was NOT restored!!\n\t  Try the restore again as Super-User.\n";
inline constexpr char ulimit_raised[] = "      This limit was increased so that all of the file could be restored.\n";
// The name comes first, then the block count as unsigned long. Formatting of this kind converts
// nothing, so a different order or width prints garbage.
inline constexpr char restore_it[] = "%s, %lu blocks <?>";
inline constexpr char restore_question[] = "\nRestore it? (y/n): ";
inline constexpr char incomplete_warning[] =
    "\nvorn: WARNING - Incompletely backed up originally due to a problem"
    "\nvorn: Therefore, the restored version will be incomplete";
inline constexpr char incomplete_mark[] = "(Incomplete)";
inline constexpr char raw_mark[] = "(Raw Device)";
// Left open at the end: link_done, link_failed_line and restore_first begin with a space and read
// as the rest of this line.
inline constexpr char will_link[] = "\nWill link to --> %s ...";
inline constexpr char restore_first[] = " failed!\nvorn: You must restore %s first!!\a\n";
inline constexpr char link_done[] = " <---done!!\n";
inline constexpr char link_failed_line[] = " failed!\n";
inline constexpr char symlink_instead[] = "vorn: WARNING - A Symbolic link was used instead\n";
inline constexpr char cannot_link[] = "vorn: %s: cannot link \n";
inline constexpr char symlink_restore[] = "\nSymbolic link to ===> %s\n";
// First half of a sentence, ending in a space; symlink_unsupported or symlink_failed_restore
// supplies the second half and the newline.
inline constexpr char symlink_prefix_failed[] = "vorn: Symbolic link ";
inline constexpr char symlink_unsupported[] = "not supported on this computer\n";
inline constexpr char regular_link_instead[] = "vorn: WARNING - A regular link was used instead\n";
inline constexpr char symlink_failed_restore[] = "failed\n";
// The reason is joined straight to the dots, without a space, and the newline after it is already
// part of this text.
inline constexpr char directory_not_made[] = "\nDirectory not made because...%s\n";
inline constexpr char will_not_extract[] = "\nvorn: will not extract because...%s\n";
// The %d is the extent number, and p, s and a are the replies offered. The text ends in a space
// without a newline, so the reply is typed on the same line.
inline constexpr char extent_out_of_order[] =
    "\a\nWARNING: About to restore extent #%d out of order!\n\t'p' - proceed anyway\n"
    "\t's' - skip restore of extent but continue the restore\n\t'a' - abort restore entirely\nEnter selection: ";
inline constexpr char virtual_restore[] = " (Virtual File)\nRevirtualizing===> ";
inline constexpr char vrestore_missing[] = "failed!!\a\n'%s' not present";
inline constexpr char cannot_create[] = "\nvorn: Cannot create %s \n";
inline constexpr char expanding[] = "\nExpanding===> ";
// Continues a line already begun, whereas expanding starts a new one; the rest of the wording is
// the same.
inline constexpr char expanding_virtual[] = "...Expanding===> ";
inline constexpr char success[] = "...success!!";
inline constexpr char failed_line[] = "...failed!!\n";
// Rings the bell and leaves the line open, where failed_line ends the line and is silent.
inline constexpr char failed_bell[] = "...failed!!\a";
// Takes the name, an unsigned long count and an int volume, in that order. more_blocks_plain takes
// only the first two and ends in a space instead.
inline constexpr char more_blocks[] = "\n%s, %lu more blocks\t (Continued from volume %d )";
inline constexpr char dos_conversion[] = "\nDOS/Win32 textmode conversion...";
inline constexpr char dos_failed[] = "failed!";
inline constexpr char restored_mark[] = " <Restored>";
inline constexpr char all_found[] = "                ***>  All requested files found  <*** \n";
inline constexpr char restored_count[] = "\nFILES successfully restored: %d\n";
// The %s stands where the noun goes, which leaves singular or plural to the call: 1 and "file"
// give "WARNING: 1 file NOT restored!".
inline constexpr char not_restored[] = "\nWARNING: %d %s NOT restored!\a\n";
inline constexpr char requested_restored[] = "Files Requested: %d\t\tFiles Restored:  %d\n";
inline constexpr char incompletely_restored[] = "\nWARNING: %d %s INCOMPLETELY restored!\a\n";
inline constexpr char serious_error[] = "\nvorn: %s: Serious ERROR restoring data in Phase %d\n";
inline constexpr char cannot_make_path[] = "\nvorn: cannot make directory path \"%s\"\n";
inline constexpr char outside_restore[] =
    "\nvorn: %s: NOT restored, the name leads outside the restore directory\n";
// The type is passed as a character, not a string; the quotes keep a blank type visible.
inline constexpr char unknown_type[] = "\nvorn: WARNING - %s: member of unknown type '%c' NOT restored\n";
inline constexpr char name_in_unknown[] =
    "\nvorn: WARNING - %s: NOT restored, its full name was in the member before\n";
inline constexpr char write_error[] = "decompress: Error writing to file\n";
inline constexpr char split_across[] = "\nFile is split across volumes";
inline constexpr char more_blocks_plain[] = "\n%s, %lu more blocks ";
inline constexpr char dos_cannot_open[] = "Cannot open file %s ";
inline constexpr char library_rename_failed[] =
    "\nvorn: Failed to rename existing dynamic library before replacing it";
inline constexpr char file_not_restored[] = "\nvorn: File was not restored.\n";

// Overwrite prompt (Nw).
inline constexpr char about_to_overwrite[] = "^--> About to overwrite file!!";
// The size is a double, printed without decimals and right-aligned in ten columns: 1234 comes out
// after six spaces. A longer number widens the field instead of being cut.
inline constexpr char size_on_disk[] = "\n    Size on hard disk: %10.0f bytes  (Last modified: %s)\n";
// The five spaces after "tape" bring the colon under the one in size_on_disk, so the two sizes can
// be compared digit by digit.
inline constexpr char size_on_tape[] = "    Size on tape     : %10.0f bytes  (Last modified: %s)\n";
inline constexpr char choose[] = "\n    Please choose:";
// The %c receives '*' for the current default and a blank for the others, which keeps the three
// choices in line.
inline constexpr char choice_overwrite[] = "\n\t%c 'o' - overwrite the file";
inline constexpr char choice_skip[] = "\n\t%c 's' - skip over the file and do not restore it";
inline constexpr char choice_rename[] = "\n\t%c 'r' - rename the file and restore it under the new name";
inline constexpr char enter_choice[] = "\n    Enter choice: ";
inline constexpr char skipped[] = "Skipped!\n\n";
inline constexpr char enter_new_name[] = "\nEnter new name:\n~ means the path up to the last slash\n";
// Here ~ stands for /usr/tmp, the old name up to its last slash, so ~/apple becomes
// /usr/tmp/apple.
inline constexpr char new_name_example[] = "For example: ~/apple would restore /usr/tmp/banana as /usr/tmp/apple\n";
inline constexpr char old_name[] = "\nOld name: \"%s\"\n";
inline constexpr char new_name_prompt[] = "Enter new name: ";
// Old name first, new name second. ask_overwrite formats it twice, once for the question and once
// through carbon_copy_only, and both calls depend on this order.
inline constexpr char restoring_as[] = "\nRestoring: %s as --> %s\n";
// The default named here has to agree with the 'y' that ask_overwrite hands to ask_char.
inline constexpr char is_this_okay[] = "\n[Default: y]\nIs this okay? (y/n): ";

// Bit-level verification.
inline constexpr char cannot_open_change[] = "%s: cannot open %s\n";
inline constexpr char excluded[] = " <Excluded>\n";
inline constexpr char not_a_symlink[] = "Not a symbolic link!!";
// The short marks begin with a space and have no newline, so they can be appended to a member's
// line; the change_ texts below carry the same marks inside complete lines.
inline constexpr char mark_clock[] = " <!Clock>";
inline constexpr char mark_date[] = " <!Date>";
inline constexpr char mark_size[] = " <!Size>";
inline constexpr char mark_byte[] = " <!Byte>";
inline constexpr char mark_not_checked[] = " <!Not checked>";
inline constexpr char mark_symlink[] = " <!Symlink>";
inline constexpr char mark_disk_error[] = " <!Disk Error>";
inline constexpr char mark_verified[] = " <V>";
// Ends at the date without a newline. change_disk_date starts with a tab, so it begins a new line
// only if the date text brings its own newline.
inline constexpr char change_clock[] = "%s, %lu blocks <!Clock>\n\t==> Archive   date: %s";
inline constexpr char change_disk_date[] = "\t==> Disk file date: %s";
// Has one argument more than change_clock: a string after the mark, ahead of the archive date.
inline constexpr char change_date[] = "%s, %lu blocks <!Date> %s\n\t==> Archive   date: %s";
inline constexpr char change_size[] =
    "%s, %lu blocks <!Size changed> \n\t==> Disk file has been replaced by a different version or may be corrupt\n";
// Byte counts are passed as double, which also holds sizes above 32 bits on systems where unsigned
// long does not.
inline constexpr char change_sizes[] = "\t==> Archive   size: %.0f bytes\n\t==> Disk file size: %.0f bytes\n";
inline constexpr char change_byte[] = "%s, %lu blocks <!Byte>\n\t==> Bytes differ at kilobyte %.0f\n";
inline constexpr char change_not_checked[] = "%s, %lu blocks <!Not checked>\n\t==> Not checked because %s\n";
// The link target in the archive comes before the one on disk; swapped arguments would still
// print, but with the meaning reversed.
inline constexpr char change_symlink[] =
    "%s, %lu blocks <!Symlink>\n\t==> Archive symbolic link to --> %s\n\t==> Disk    symbolic link to --> %s\n";
inline constexpr char change_disk_error[] = "\t==> Hardware error while reading data from hard disk\n";
inline constexpr char cannot_access_disk[] = "cannot access disk file\n";
inline constexpr char unexpected_disk_end[] = "unexpected end of disk file\n";
inline constexpr char disk_read_error[] = "Error reading disk file\n";
inline constexpr char all_encountered[] = "***>  All requested files have been encountered  <*** \n";
// No space follows the %s: a word passed there needs its own trailing space, and an empty string
// leaves "SUMMARY: Byte by Byte Verification".
inline constexpr char verify_summary[] = "\nSUMMARY: %sByte by Byte Verification\a\n";
inline constexpr char names_not_found[] = "\t %d specified %s not found on tape!!\n";
inline constexpr char nothing_checked[] =
    "\t NO FILES were actually checked!!\n\t Are you in the SAME DIRECTORY as when the backup was done?\n";
inline constexpr char encountered[] = "\t %lu %s encountered\n";
inline constexpr char stopped_after[] =
    "\t Checking STOPPED at a damaged header after %s: the members after it were NOT checked\n";
inline constexpr char stopped_at_first[] =
    "\t Checking STOPPED at a damaged first header: no member was checked\n";
inline constexpr char excluded_count[] = "\t %lu %s excluded\n";
inline constexpr char none_to_verify[] = "\t No files were found to verify!!\n";
// Half a sentence: modified_since or set_earlier completes it on the next line.
inline constexpr char not_checked_because[] = "\t %lu %s not checked because the hard disk file\n";
inline constexpr char modified_since[] = "\t had been modified by a program since it was backed up\n";
inline constexpr char set_earlier[] = "\t was set to an earlier time than the tape file\n";
// Takes a signed long, while not_checked_because takes an unsigned one; the argument's type has to
// follow the text it is used with.
inline constexpr char various_reasons[] = "\t %ld %s not checked for various reasons\n";
inline constexpr char special_files[] = "\t %ld special %s (links, directories, devices, etc.)\n";
inline constexpr char disk_read_errors[] = "\t %ld Hard Disk Read %s encountered!!\n";
inline constexpr char changed_size[] = "\t %ld %s changed size!!\n";
inline constexpr char symlinks_changed[] = "\t %ld Symbolic %s changed!!\n";
inline constexpr char verified_ok[] = "\t %ld %s verified successfully\n";
inline constexpr char failed_verification[] = "\t %lu %s failed verification!!\n";
inline constexpr char see_file[] = "\t See the file: '%s' for details\n";
inline constexpr char bad_media[] = "\t Bad Media was encountered!!\n";
inline constexpr char no_integrity_problems[] = "\t No integrity problems were encountered\n";
inline constexpr char all_match[] = "\t All files match using byte by byte comparison!!\n";
inline constexpr char verification_failed[] = "\t Byte by Byte Verification FAILED!!\n";
inline constexpr char vrestore_not_started[] = "failed to open stream to vrestore -T\n";

}  // namespace vorn::msg
