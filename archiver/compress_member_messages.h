// Texts of the compressed-member writer, exactly as they appear on the
// output (the job model reads the archiver's lines back).
#pragma once

namespace vorn::msg {

inline constexpr char will_not_compress[] = " Will not compress...(already ends in \"%s\")";
inline constexpr char compressing[] = "...compressing===>";
inline constexpr char compressed_blocks[] = " %lu blocks!!  (%5.2f%%)\n";
inline constexpr char remote_access_denied[] = " vorn: Remote Access denied!!\n";
inline constexpr char unobtainable_empty[] = "\nvorn: Unobtainable data replaced with empty file\n";
inline constexpr char compress_failed[] = "..failed";
inline constexpr char file_incomplete[] = "\nERROR==>File is incomplete!!\n";
inline constexpr char both_compressions[] = "vorn: NOTE: Both Software and Hardware compression were turned on!!\n";
inline constexpr char compression_turned_off[] =
    "      To prevent problems, %s compression was turned OFF this session.\n";

}  // namespace vorn::msg
