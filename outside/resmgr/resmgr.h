// Stand-in for the resource manager `vorn.resmgr`: keeps the description of
// every backup resource of its machine, one file per resource in RESOURCE_DIR,
// and answers the command lines the resource library runs:
//
//   -terse name              VM_ lines of the resource; nothing (exit 2) when
//                            it is not registered
//   -list [filter]           "name type" per resource, sorted by name
//   -listdesc [filter]       the same, each line followed by the description
//                            filter: empty (all), a type word, or "archive"
//                            (every type but changer)
//   -unique type n           VM_NEWNAME: the first free name typeword<k>, k >= n
//   -update type name settings...
//                            creates or changes the resource; see resmgr.cpp
//                            for the settings
//
// Exit statuses: 0 done; 1 bad command line or value; 2 no such resource;
// 3 the new name of -rename is taken; 4 the store cannot be written.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vorn_outside {

constexpr const char* RESOURCE_DIR = "/usr/lib/vorn/system/resources";

enum resmgr_status {
    RESMGR_OK = 0,
    RESMGR_USAGE = 1,
    RESMGR_UNKNOWN = 2,
    RESMGR_TAKEN = 3,
    RESMGR_STORE = 4
};

int resmgr_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vorn_outside
