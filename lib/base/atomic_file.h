// Replacing a whole file so that readers see its old or its new content,
// never a part.
#pragma once

#include <sys/types.h>

#include <string>

// Writes content into a new file beside path (made with mkstemp, so no
// other file is opened), gives it mode and moves it over path. "" when
// done; else why not (errno's text), and path is as it was.
std::string replace_file_content(const std::string& path, const std::string& content, mode_t mode);
