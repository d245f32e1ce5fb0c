// resource_probe ID [SLOT...]: looks the resource up in a fresh process and
// prints every field as NAME=value (unset texts as "(unset)"), then the
// access bits of each slot given as AUTH<slot>=bits, so that tests can see
// what another process reads back.
#include <cstdio>
#include <string>

#include "resource/resource.h"

namespace {
// Prints one resource as NAME=value lines, which the tests split at the first '='. main fetches
// the object with resource::get_resource, passes pointer getters through text and integer ones
// through number, then prints the templates and access bits with printf directly. Values are not
// escaped, so a newline inside one would start another output line.
void text(const char* name, const char* value) {
    // Passing a null pointer to %s is undefined, so null gets its own marker. An empty text still
    // prints as nothing after the '='.
    printf("%s=%s\n", name, value ? value : "(unset)");
}
void number(const char* name, long value) {
    printf("%s=%ld\n", name, value);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: resource_probe id [slot...]\n");
        return 2;
    }
    resource* r = resource::get_resource(argv[1]);
    printf("ID=%s\n", r->get_id().c_str());
    number("EXISTS", r->exists());
    text("VERSION", r->get_version());
    text("MACHINE", r->get_machine());
    text("NAME", r->get_name());
    text("DNODE", r->get_dnode());
    text("CNODE", r->get_cnode());
    text("NRNODE", r->get_nrnode());
    text("MNODE", r->get_mnode());
    text("DESC", r->get_desc());
    text("REWIND", r->get_rewind());
    text("CHGRESC", r->get_chgresc());
    text("CHGDTE", r->get_chgdte());
    text("HDBUF_FNAME", r->get_hdbuf_fname());
    number("RTYPE", r->get_rtype());
    number("RETCODE", r->get_retcode());
    number("IS_LOCAL", r->get_is_local());
    number("EBLK", r->get_eblk());
    number("TBLK", r->get_tblk());
    number("VOLSZ", r->get_volsz());
    number("CDWBUF", r->get_cdwbuf());
    number("LOCTH", r->get_locth());
    number("PART", r->get_part());
    number("DBUF", r->get_dbuf());
    number("SEEK", r->get_seek());
    number("COMP", r->get_comp());
    number("IFACE", r->get_iface());
    number("APPENDABLE", r->get_appendable());
    number("TAPEALERT", r->get_tapealert());
    number("RDONLY", r->is_read_only(0));
    number("SETTLE", r->get_settle());
    number("BURNPROOF", r->get_burnproof());
    number("SPEED", r->get_speed());
    number("WD", r->get_wd());
    number("NE", r->get_ne());
    number("USE_HDBUF", r->get_use_hdbuf());
    number("LDLY", r->get_ldly());
    number("NOWAIT", r->get_nowait());
    number("DEFER_DP", r->get_defer_dp());
    number("BARCODE", r->get_barcode_support());
    number("POSTLOAD", r->get_postload());
    number("PREUNLOAD", r->get_preunload());
    number("XPORT", r->get_xport());
    // Indexed by the mode argument of get_template: 0 is W, 1 is F and 2 is R. A mode 2 template
    // of slot 1 is therefore printed as TR1. Empty templates print no line at all, so a reader
    // must not expect the name to be there.
    static const char* const KINDS[3] = {"W", "F", "R"};
    for (int slot = 0; slot < MEDIA_SLOTS; ++slot)
        for (int mode = 0; mode < 3; ++mode)
            if (!r->get_template(slot, mode).empty())
                printf("T%s%d=%s\n", KINDS[mode], slot, r->get_template(slot, mode).c_str());
    // std::stoi throws on an argument that does not start with a number, so slots must be given as
    // plain decimal numbers.
    for (int i = 2; i < argc; ++i)
        printf("AUTH%s=%d\n", argv[i], r->get_authorized(std::stoi(argv[i])));
    return 0;
}
