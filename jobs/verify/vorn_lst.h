// The verify and listing operation: reads what a medium holds through the
// archiver's front program `Vorn.xpmd` and, when asked, has the indexer
// `vorn.index` fill the archive's catalog on the way.
//
// The command line (every value one shell word):
//   [<VORNBIN>/vorn.index [-pr] -f <resource> -b <factor> [-i] |(]
//   <VORNBIN>/Vorn.xpmd <environment script> -N none <archive directory>
//     [-zBG] [addsw] -t|-T|-TT[V] [-n] [-a] (-kf size device ... | -f -)
//     -b factor [-F list] -X list... -E word... [names] [)]
// -t lists, -T verifies against the disk, -TT compares byte by byte; V
// keeps the carbon copy unless the job disables the catalog. The indexer
// reads the medium itself (opened by resource name) and passes the archive
// stream to the archiver, which reads it with "-f -" and blocks of 30; an
// index-only run (list mode 0) runs the indexer alone. Indexing is left
// off with an overflow resource, with more than one expected volume and
// with a locate threshold of -1.
//
// The archive directory: the operation's root when set, else the label's
// directory (a listing and an index-only run always read from "/").
//
// go() returns 0, 53 when the run could not be prepared, else the
// archiver's (or the indexer's) exit code, 1 when no further medium came,
// 61 for a pipeline that failed with indexing on (code above 126) or an
// indexed run after which the archive catalog cannot be found.
#pragma once

#include <string>

#include "opclass/archop_lst.h"

class vorn_lst : public archop_lst {
public:
    vorn_lst(vdomain* domain, vorn_summary* summary) : archop_lst(domain, summary) {}

    int go() override;
    int parse_line(const char* line) override { return parse_listing_output(line); }

    // The factory's maker for "VERIFY" and "LISTING" (archop::set_maker).
    static archop* make(vdomain* domain, vorn_summary* summary);

private:
    // VORNFILE, CHANGEDIR and CHANGEFILE by the primary medium's label.
    void set_log_names(pconfig* env);
    // Steps 8 to 10 of the run: whether indexing stays on.
    bool indexing_stays_on();
    // The key letters and options; 0, or 53 with the error text set.
    int append_options(std::string& command, std::string& indexer, bool indexing);
    // The include list of a listing and the -F, -X, -E words: 0, or 53.
    int append_lists(std::string& command);

    // Whether the archive catalog of the primary medium's label can be
    // opened.
    bool catalog_found();

    std::string log_path_, changed_path_;
};

// Registers vorn_lst with the operation factory.
void register_listing_operation();
