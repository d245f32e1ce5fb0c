// Every text of the operation classes: error messages and summary lines,
// operator log lines, trace lines and command lines. One table, so that a
// line seen in a log or a summary is found here.
#pragma once

namespace opclass_text {

// Backup modes and their names.
inline constexpr char MASTER_WORD[] = "MASTER";
// Spelled out in full, unlike the sequence record's levels DIFFER and INCREM, so these words
// cannot be used to build a VSEQ_BKP_ key.
inline constexpr char DIFFERENTIAL_WORD[] = "DIFFERENTIAL";
inline constexpr char INCREMENTAL_WORD[] = "INCREMENTAL";
// LINE_MASTER, LINE_INCREMENTAL, LINE_DIFFERENTIAL and LINE_INITIALIZE are all six characters
// long, with the longer words cut to fit; the verify, listing and restore words have seven.
inline constexpr char LINE_MASTER[] = "Master";
inline constexpr char LINE_INCREMENTAL[] = "Increm";
inline constexpr char LINE_DIFFERENTIAL[] = "Differ";
inline constexpr char LINE_INITIALIZE[] = "Initlz";
inline constexpr char UNKNOWN_MODE[] = "Unknown Backup Mode";
// Takes one string, the value that matched no known type; the quotes keep an empty or blank value
// visible.
inline constexpr char UNKNOWN_BACKUP_TYPE[] = "Unknown Backup Type VJOB_BACKUP '%s'";
inline constexpr char BAD_READLOCK[] = "VDOM_READLOCKMust Be NONE, ENFORCED, or UNENFORCED Not %s";

// Validating media.
inline constexpr char PRIMARY[] = "Primary";
inline constexpr char OVERFLOW[] = "Overflow";
inline constexpr char VALIDATING[] = "Validating Medium in %s Resource";
inline constexpr char READ_LABEL_FAILED[] = "Read Label from Medium Failed";
inline constexpr char HAS_FIRST_LABEL[] = "Medium Has First Label (Forgot to Change Media?)";
inline constexpr char FIRST_NOT_CHANGED[] = "First Volume Not Changed";
inline constexpr char WRITE_ONCE_INIT[] = "Initializing Non-ReWritable Media Is A Bad Idea";
inline constexpr char WRITE_ONCE_INIT_LOG[] = "Initializing Non-ReWritiable Medium Prohibited";
inline constexpr char VALIDATED[] = "Medium Validated Successfully";
inline constexpr char WRONG_VOLUME[] = "Wrong Volume Label Found";

// Promotion.
inline constexpr char MUST_PROMOTE[] = "%s Backup Must Be Promoted To %s";
// Takes the date key, then its stored text, the pair vsequence::base_date_damaged() hands out: a
// zero master date reads Sequence Date VSEQ_BKP_MASTER_DATE='0' Is Damaged.
inline constexpr char DAMAGED_BASE_DATE[] = "Sequence Date %s='%s' Is Damaged (Not A Past Time)";
inline constexpr char WOULD_INVALIDATE[] = "Overwriting Media Would Invalidate Current Backup";

// Accepting media.
inline constexpr char ACCEPTING[] = "Accepting All Media";
inline constexpr char FORGETTING[] = "Forgetting Existing Archive On Medium %d";
// Takes two strings, printed with a colon between them; DATABASE_NOT_REMOVED has the same two
// places.
inline constexpr char REMOVING_DATABASE[] = "Removing Old Database %s:%s";
inline constexpr char DATABASE_NOT_REMOVED[] = "Old Database %s:%s Not Removed: Not A Catalog File";
// Takes two int arguments, printed as a pair such as 2/1.
inline constexpr char PROMOTION_MISSED[] = "Internal Error -- Promotion %d/%d Missed!";
inline constexpr char NO_REFERENCE[] = "Backup Refused: The Sequence Has No Base For Its Reference Time";
inline constexpr char ACCEPTED[] = "Medium Accepted Successfully";

// The new label.
inline constexpr char TRACE_PMA_ENTERING[] = "archop_bkp::pma: entering";
// The %ld needs a long; an int must be cast before it goes through a variable argument list.
inline constexpr char TRACE_PMA_BLOCK[] = "archop_bkp::pma: hblk==%ld";
inline constexpr char GENERATING[] = "Generating %s Resource Label";
inline constexpr char WORKING_DIRECTORY[] = "%s/vorn.uci -path %s";
// A strftime pattern, not a printf one. The fields run from the year down to the second at fixed
// width, 15 characters with the N, so ids sort by time as plain text; two made within the same
// second come out equal.
inline constexpr char CATALOG_ID[] = "N%Y%m%d%H%M%S";
inline constexpr char NOT_BOOTABLE[] = "Non-Master Backups Cannot Be Bootable";
inline constexpr char LABEL_GENERATED[] = "Label Generated Successfully";

// Verify types.
inline constexpr char LEVEL1_WORD[] = "LEVEL1";
inline constexpr char BIT_LEVEL_WORD[] = "BIT-LEVEL";
inline constexpr char LISTING_WORD[] = "LISTING";
inline constexpr char TYPE_LEVEL1[] = "Level-1";
inline constexpr char TYPE_BIT_LEVEL[] = "Level-2 (Bit)";
inline constexpr char TYPE_LISTING[] = "Listing";
inline constexpr char LINE_VERIFY1[] = "Verify1";
inline constexpr char LINE_VERIFY2[] = "Verify2";
inline constexpr char LINE_LISTING[] = "Listing";
// Takes the variable's name first, then the value it holds.
inline constexpr char UNKNOWN_VERIFY_TYPE[] = "Unknown Verify Type %s='%s'";

// Restores.
inline constexpr char LINE_RESTORE[] = "Restore";
inline constexpr char DESTRUCTIVE[] = "Destructive";
inline constexpr char NON_DESTRUCTIVE[] = "Non-Destructive";

}  // namespace opclass_text
