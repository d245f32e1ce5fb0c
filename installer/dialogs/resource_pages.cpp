// The resource dialog's window and its three pages.
#include "dialogs/resource_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dialogs/dialog_form.h"
#include "dialogs/resource_texts.h"
#include "pages/rtype_question.h"
#include "resource/resource.h"
#include "toolkit/display.h"
#include "toolkit/tlw.h"
#include "widgets/button.h"
#include "widgets/checkbox.h"
#include "widgets/label.h"
#include "widgets/listbox.h"
#include "widgets/textbox.h"

namespace {

constexpr int HELP_TOPIC = 7;
// All captions share this id, so code cannot find a caption by its id; those that change later are
// kept as pointers in resource_form.
constexpr int LABEL_ID = 1000;
// A text from the resource manager keeps at most this many characters.
constexpr size_t TEXT_MAX = 499;
// Burnproof and hdbuf use the second pair of columns: the box at 51, its caption at 55. The manual
// check button starts at 53, two columns right of SECOND_FIELD.
constexpr int FIELD = dialog_form::FIELD_COLUMN, SECOND_FIELD = 51, SECOND_CAPTION = 55;
// Rows of the pages in the window's interior.
constexpr int PAGE1 = 0, PAGE2 = 7, PAGE3 = 15, MESSAGE_ROW = 20;

// Builds the position part of a layout string, counted from the frame's upper left corner:
// place(8, 51) gives "t+8l+51".
std::string place(int row, int column)
{
    return "t+" + std::to_string(row) + "l+" + std::to_string(column);
}

// Null becomes an empty string, so callers can pass a resource's value straight on. The limit
// counts bytes.
std::string cut(const char* text)
{
    std::string s = text != nullptr ? text : "";
    if (s.size() > TEXT_MAX)
        s.resize(TEXT_MAX);
    return s;
}

std::string number(long value)
{
    return std::to_string(value);
}

// The one form that all three pages share. The pages fetch it through the_resource_form on each
// use and test it for null, because without an active display there is none.
resource_form* form_widgets = nullptr;

// The states of a three-letter box and the resource values they stand for.
int tristate_value(int state)  // "AYN": A 0, Y 1, N -1
{
    return state == 1 ? 1 : state == 2 ? -1 : 0;
}
// The inverse of tristate_value for -1, 0 and 1: -1 gives state 2, which is saved as -1 again.
// Other negative values also show as N and other positive ones as A, so a value of 5 comes back as
// 0 after a save.
int tristate_state(int value)
{
    return value == 1 ? 1 : value < 0 ? 2 : 0;
}

// The end of an edit of an unknown type: the display down first, so the
// lines below reach a sane terminal.
[[noreturn]] void unsupported(resource* r, bool loading)
{
    // This end can also be reached without a display, so there may be nothing to shut down.
    if (k_display.current != nullptr)
        k_display.current->shutdown();
    if (system(resmsg::reset_terminal) != 0) {
        // The terminal stays as it is; the report follows anyway.
    }
    // Null and empty both print as "(unnamed)"; a null must not reach the %s of the formats below.
    auto text = [](const char* v) { return v != nullptr && *v ? v : resmsg::unnamed; };
    if (loading)
        fputs(resmsg::unable_to_edit, stdout);
    // The type line is printed for loading and saving alike; the lines that identify the resource
    // follow only when loading.
    fprintf(stderr, resmsg::unsupported_type, r->get_rtype());
    if (loading) {
        fprintf(stderr, resmsg::offending, text(r->get_name()));
        fprintf(stderr, resmsg::offending_dnode, text(r->get_dnode()));
        fprintf(stderr, resmsg::offending_cnode, text(r->get_cnode()));
        fprintf(stderr, resmsg::offending_iface, r->get_iface());
        fputs(resmsg::must_exit, stdout);
    }
    fflush(stdout);
    exit(44);
}

// The bounds rely on RTYPE_CHANGER being the lowest type number and RTYPE_DVD the highest. A
// further type also needs an entry in the titles of show_type and a case in both switches of page
// 2.
bool editable_type(int type)
{
    return type >= RTYPE_CHANGER && type <= RTYPE_DVD;
}

}  // namespace

// Widgets shown and hidden together.
struct resource_form::group {
    // Plain pointers: the widgets are handed to the dialog_form with adopt, and the group deletes
    // nothing. A widget is put into one group at most, so two groups never disagree about it.
    std::vector<kwidget*> members;
    void show(bool on)
    {
        for (kwidget* w : members)
            on ? w->show() : w->hide();
    }
};

// Builds the fields of every type at once. The groups are created in the initializer list because
// the helpers below push widgets into them. Nothing is hidden here, although the type groups of
// page 2 lie on the same rows; the pages must be loaded before the window is shown.
resource_form::resource_form()
    : form(std::make_unique<dialog_form>("resmgr_question", 80, 24, HELP_TOPIC)),
      tape(std::make_unique<group>()), changer(std::make_unique<group>()), media_group(std::make_unique<group>()),
      cd_only(std::make_unique<group>()), other(std::make_unique<group>()), dnode_group(std::make_unique<group>()),
      page3(std::make_unique<group>())
{
    dialog_form& f = *form;
    kframe* grid = f.grid.get();
    kTLW* win = f.window();
    // A null group leaves the label out of the group switching. Page 1 passes null throughout and
    // shows or hides its optional captions itself in load.
    auto caption = [&](int row, int column, const char* text, group* g) {
        auto* l = new label(win, text, LABEL_ID, Align(place(row, column).c_str(), {f.frame.ul, f.frame.ul}));
        f.adopt(l);
        if (g != nullptr)
            g->members.push_back(l);
        return l;
    };
    // Width goes into the layout string, while size is handed to the textbox. The volume size
    // field, 30 wide on row 16, gets a layout that begins "z+30+1t+16". A null accepted set is
    // passed on as it is; the description uses that.
    auto text = [&](int row, int column, int width, int size, int id, const char* accepted, const char* status,
                    group* g) {
        const std::string layout = "z+" + std::to_string(width) + "+1" + place(row, column);
        auto* t = new textbox(grid, size, id, status, Align(layout.c_str(), {f.frame.ul, f.frame.ul}));
        t->set_filter(accepted);
        f.adopt(t);
        if (g != nullptr)
            g->members.push_back(t);
        return t;
    };
    // The letters define the states by position: in "AYN", A is state 0, Y is 1 and N is 2.
    // Reordering a string changes what load and save_to mean by a state number.
    auto box = [&](int row, int column, int id, const char* letters, const char* status, group* g) {
        auto* c = new checkbox(grid, id, status, Align(place(row, column).c_str(), {f.frame.ul, f.frame.ul}));
        c->set_state_letters(letters);
        f.adopt(c);
        if (g != nullptr)
            g->members.push_back(c);
        return c;
    };

    page1_heading = f.heading(PAGE1, resmsg::page1_title);
    caption(PAGE1 + 1, 0, resmsg::type_caption, nullptr);
    type = caption(PAGE1 + 1, FIELD, "", nullptr);
    caption(PAGE1 + 2, 0, resmsg::name_caption, nullptr);
    name = text(PAGE1 + 2, FIELD, 20, 150, NAME, resmsg::name_chars, nullptr, nullptr);
    caption(PAGE1 + 3, 0, resmsg::desc_caption, nullptr);
    desc = text(PAGE1 + 3, FIELD, 30, 150, DESC, resmsg::desc_chars, nullptr, nullptr);
    // The description has no list of accepted characters, so the one character it must not contain
    // is refused separately.
    desc->set_refused(resmsg::desc_refused);
    caption(PAGE1 + 4, 0, resmsg::assoc_caption, nullptr);
    assoc = f.button_field(PAGE1 + 4, ASSOC, resmsg::none, resmsg::assoc_status);
    cnode_caption = caption(PAGE1 + 5, 0, resmsg::cnode_caption, nullptr);
    cnode = text(PAGE1 + 5, FIELD, 20, 150, CNODE, resmsg::cnode_chars, nullptr, nullptr);
    iface_caption = caption(PAGE1 + 6, 0, resmsg::iface_caption, nullptr);
    // The item ids 0 to 2 are the interface values themselves, which lets load select by value and
    // save_to store the current id.
    iface = f.list_field(PAGE1 + 6, IFACE);
    for (int i = 0; i < 3; ++i)
        iface->add_item(resmsg::iface_names[i], i, resmsg::iface_status, nullptr);
    caption(PAGE1 + 6, FIELD + 24, resmsg::change_hint, nullptr);

    // The heading stays empty until show_type sets the title of the loaded type.
    page2_heading = f.heading(PAGE2, "");
    // Page 2's fields start on row 8 for every type and reach row 13 at most (r + 5), which keeps
    // them above page 3 at row 15. The changer's first field shares row 8 with the data node, so
    // those two groups must not be visible together.
    const int r = PAGE2 + 1;
    // Every type but the changer: the data node.
    caption(r, 0, resmsg::dnode_caption, dnode_group.get());
    dnode = text(r, FIELD, 30, 150, 1, resmsg::node_chars, resmsg::dnode_status, dnode_group.get());
    // Tape drives.
    caption(r + 1, 0, resmsg::nrnode_caption, tape.get());
    nrnode = text(r + 1, FIELD, 30, 150, 2, resmsg::node_chars, resmsg::nrnode_status, tape.get());
    caption(r + 2, 0, resmsg::tblk_caption, tape.get());
    tblk = text(r + 2, FIELD, 30, 150, 3, resmsg::number_chars, resmsg::tblk_status, tape.get());
    caption(r + 3, 0, resmsg::locth_caption, tape.get());
    locth = text(r + 3, FIELD, 30, 150, 4, resmsg::number_chars, resmsg::locth_status, tape.get());
    locth->set_key_mask(0);
    manual_check = new button(grid, resmsg::manual_check, MANUAL_CHECK, resmsg::manual_check_status,
                              Align(place(r + 3, SECOND_FIELD + 2).c_str(), {f.frame.ul, f.frame.ul}));
    f.adopt(manual_check);
    tape->members.push_back(manual_check);
    caption(r + 4, 0, resmsg::tapealert_caption, tape.get());
    // Right of its caption, which is longer than the others.
    tapealert = box(r + 4, static_cast<int>(strlen(resmsg::tapealert_caption)) + 1, 13, "AYN",
                    resmsg::tapealert_status, tape.get());
    caption(r + 5, 0, resmsg::part_caption, tape.get());
    // State 0 is the current partition, states 1 and 2 are partitions 0 and 1; the stored value is
    // therefore the state minus 1.
    part = box(r + 5, FIELD, 14, "C01", resmsg::part_status, tape.get());
    // Changers.
    caption(r, 0, resmsg::postload_caption, changer.get());
    postload = box(r, FIELD + 6, 15, " X", resmsg::postload_caption, changer.get());
    caption(r + 1, 0, resmsg::preunload_caption, changer.get());
    preunload = box(r + 1, FIELD + 6, 16, " X", resmsg::preunload_caption, changer.get());
    caption(r + 2, 0, resmsg::barcode_caption, changer.get());
    barcode = box(r + 2, FIELD + 6, 17, "AYN", resmsg::barcode_caption, changer.get());
    caption(r + 3, 0, resmsg::wait_caption, changer.get());
    // Y is state 0 here, unlike in the "AYN" boxes, because the resource keeps the opposite,
    // nowait: state 1 (N) means nowait is set.
    wait = box(r + 3, FIELD + 6, 18, "YN", resmsg::wait_caption, changer.get());
    caption(r + 4, 0, resmsg::ldly_caption, changer.get());
    ldly = text(r + 4, FIELD + 6, 6, 200, 19, resmsg::number_chars, resmsg::ldly_status, changer.get());
    // CD and DVD writers.
    caption(r + 1, 0, resmsg::mnode_caption, media_group.get());
    mnode = text(r + 1, FIELD, 30, 200, 5, resmsg::node_chars, resmsg::mnode_status, media_group.get());
    caption(r + 2, 0, resmsg::cdwbuf_caption, media_group.get());
    cdwbuf = text(r + 2, FIELD, 30, 200, 8, resmsg::number_chars, resmsg::cdwbuf_status, media_group.get());
    caption(r + 3, 0, resmsg::eject_caption, media_group.get());
    eject = box(r + 3, FIELD, 9, " X", nullptr, media_group.get());
    // Burnproof and hdbuf have a group of their own because a DVD writer shows the rest of the
    // media fields without them.
    burnproof = box(r + 3, SECOND_FIELD, 11, " X", nullptr, cd_only.get());
    caption(r + 3, SECOND_CAPTION, resmsg::burnproof_caption, cd_only.get());
    speed = text(r + 4, FIELD, 4, 200, 12, resmsg::number_chars, nullptr, media_group.get());
    caption(r + 4, FIELD + 5, resmsg::speed_caption, media_group.get());
    hdbuf = box(r + 4, SECOND_FIELD, 10, " X", nullptr, cd_only.get());
    caption(r + 4, SECOND_CAPTION, resmsg::hdbuf_caption, cd_only.get());
    caption(r + 5, 0, resmsg::media_caption, media_group.get());
    media = caption(r + 5, FIELD, "", media_group.get());
    // Other devices.
    caption(r + 1, 0, resmsg::seek_caption, other.get());
    seek = box(r + 1, FIELD, 20, "NY", nullptr, other.get());

    page3_heading = f.heading(PAGE3, resmsg::page3_title);
    // The heading comes from the form and not from the caption helper, so it has to be put into
    // the group by hand to vanish with page 3 for a changer.
    page3->members.push_back(page3_heading);
    caption(PAGE3 + 1, 0, resmsg::volsz_caption, page3.get());
    volsz = text(PAGE3 + 1, FIELD, 30, 150, 10, resmsg::number_chars, resmsg::volsz_status, page3.get());
    caption(PAGE3 + 2, 0, resmsg::eblk_caption, page3.get());
    eblk = text(PAGE3 + 2, FIELD, 30, 150, 11, resmsg::number_chars, resmsg::eblk_status, page3.get());
    caption(PAGE3 + 3, 0, resmsg::comp_caption, page3.get());
    // The states are the stored compression values: N 0, H 1, S 2. Save_to writes the state
    // without a conversion.
    comp = box(PAGE3 + 3, FIELD, 20, "NHS", resmsg::comp_status, page3.get());
    caption(PAGE3 + 4, 0, resmsg::dbuf_caption, page3.get());
    dbuf = box(PAGE3 + 4, FIELD, 21, "NY", resmsg::dbuf_status, page3.get());

    // Row 20 is the first row below page 3, whose last field is on row 19.
    message = caption(MESSAGE_ROW, 0, "", nullptr);
}

// Defined here, where group and dialog_form are complete types; the header only declares them, and
// a unique_ptr needs the full type to delete its object.
resource_form::~resource_form() = default;

kTLW* resource_form::window() const
{
    return form->window();
}

resource_form* the_resource_form()
{
    return page_widgets_of(form_widgets);
}

// --- Page 1 ---

int resource_question1::assoc_button_hold = 0;

// The values go into the members before the form is looked up. Without a display the getters still
// answer, and save_to writes back what was loaded.
void resource_question1::load(resource* r)
{
    name_ = cut(r->get_name());
    desc_ = cut(r->get_desc());
    cnode_ = cut(r->get_cnode());
    iface_ = r->get_iface();
    resource_form* w = the_resource_form();
    if (w == nullptr)
        return;
    const int type = r->get_rtype();
    // A type outside the table shows entry 0. This page does not reject such a type; page 2's load
    // does.
    w->type->set_text(resource_type_names[type >= 0 && type <= 5 ? type : 0]);
    w->name->set_text(name_.c_str(), 0);
    w->desc->set_text(desc_.c_str(), 0);
    w->cnode->set_text(cnode_.c_str(), 0);
    w->iface->select_id(iface_);
    // Hiding the interface list does not drop its value: it is still selected above and save_to
    // reads it back.
    const bool iface_shown = type != RTYPE_OTHER;
    iface_shown ? w->iface->show() : w->iface->hide();
    iface_shown ? w->iface_caption->show() : w->iface_caption->hide();
    // For types 1 to 5 this leaves out just RTYPE_OTHER.
    const bool cnode_shown = type == RTYPE_CHANGER || type == RTYPE_TAPE || type == RTYPE_CDROM || type == RTYPE_DVD;
    cnode_shown ? w->cnode->show() : w->cnode->hide();
    cnode_shown ? w->cnode_caption->show() : w->cnode_caption->hide();
    // An association needs both the changer and the drive element: "jb1" and "0" give "jb1:0". If
    // either is null or empty, the drive counts as standalone.
    std::string assoc;
    if (type == RTYPE_CHANGER)
        assoc = resmsg::modify_devices;
    else if (r->get_chgresc() != nullptr && *r->get_chgresc() && r->get_chgdte() != nullptr && *r->get_chgdte())
        assoc = std::string(r->get_chgresc()) + ":" + r->get_chgdte();
    else
        assoc = resmsg::standalone;
    w->assoc->set_label(assoc.c_str());
    // The form is shared between loads, so the button must be shown explicitly again after a load
    // that hid it.
    assoc_button_hold != 0 ? w->assoc->hide() : w->assoc->show();
}

// Load must have run on this object first. Without a form the members are written as they stand,
// and an object that was never loaded would blank the name, description and control node.
void resource_question1::save_to(resource* r)
{
    if (resource_form* w = the_resource_form()) {
        name_ = w->name->get_edit_buffer();
        desc_ = w->desc->get_edit_buffer();
        cnode_ = w->cnode->get_edit_buffer();
        const int id = w->iface->get_current_id();
        // No selection, or an id outside the three items, is stored as "Other".
        iface_ = id >= 0 && id <= 2 ? id : IFACE_OTHER;
    }
    r->set_name(name_.c_str());
    r->set_desc(desc_.c_str());
    r->set_cnode(cnode_.c_str());
    r->set_iface(iface_);
}

// --- Page 2 ---

std::string resource_question2::writable_media(resource* r)
{
    // The table order is the display order, not the slot order: DVD+R (10) comes before DVD+RW
    // (8). Commands in slots 3 and 7 give "CD-R, DVD-R".
    static const struct {
        int slot;
        const char* name;
    } slots[] = {{3, "CD-R"}, {4, "CD-RW"}, {6, "DVD-RAM"}, {7, "DVD-R"}, {9, "DVD-RW"}, {10, "DVD+R"}, {8, "DVD+RW"}};
    std::string names;
    for (const auto& s : slots) {
        // Only null means that the slot cannot be written; an empty command would still list its
        // medium.
        if (r->get_wcmd(s.slot) == nullptr)
            continue;
        if (!names.empty())
            names += ", ";
        names += s.name;
    }
    return names.empty() ? resmsg::cannot_write : names;
}

// The type is checked before the form is looked up, so an unsupported type ends the program even
// without a display. The remembered type_ later decides which fields save_to writes.
void resource_question2::load(resource* r)
{
    type_ = r->get_rtype();
    if (!editable_type(type_))
        unsupported(r, true);
    resource_form* w = the_resource_form();
    if (w == nullptr)
        return;
    auto node = [](const char* v) { return cut(v); };
    if (type_ != RTYPE_CHANGER)
        w->dnode->set_text(node(r->get_dnode()).c_str(), 0);
    switch (type_) {
    case RTYPE_TAPE:
        w->nrnode->set_text(node(r->get_nrnode()).c_str(), 0);
        w->tblk->set_text(number(r->get_tblk()).c_str(), 0);
        w->locth->set_text(number(r->get_locth()).c_str(), 0);
        w->tapealert->set_state(tristate_state(r->get_tapealert()));
        // Negative is C, 0 is "0", and everything above is "1"; a stored 3 would be shown and
        // saved as 1.
        w->part->set_state(r->get_part() < 0 ? 0 : r->get_part() == 0 ? 1 : 2);
        break;
    case RTYPE_CHANGER:
        w->postload->set_state(r->get_postload() != 0);
        w->preunload->set_state(r->get_preunload() != 0);
        w->barcode->set_state(tristate_state(r->get_barcode_support()));
        w->wait->set_state(r->get_nowait() != 0 ? 1 : 0);
        w->ldly->set_text(number(r->get_ldly()).c_str(), 0);
        break;
    case RTYPE_CDROM:
    case RTYPE_DVD:
        w->mnode->set_text(node(r->get_mnode()).c_str(), 0);
        w->cdwbuf->set_text(number(r->get_cdwbuf()).c_str(), 0);
        w->eject->set_state(r->get_ne() != 0);
        w->speed->set_text(number(r->get_speed()).c_str(), 0);
        // A DVD writer's burnproof and hdbuf are neither loaded nor saved, so the resource keeps
        // what it had.
        if (type_ == RTYPE_CDROM) {
            w->burnproof->set_state(r->get_burnproof() != 0);
            w->hdbuf->set_state(r->get_use_hdbuf() != 0);
        }
        w->media->set_text(writable_media(r).c_str());
        break;
    case RTYPE_OTHER:
        w->seek->set_state(r->get_seek() != 0);
        break;
    }
    show_type();
}

// Runs only at the end of load, which has made sure that the form exists and that type_ is 1 to 5;
// the title lookup depends on both. Each group is set on or off explicitly, since the form still
// has the visibility of the resource loaded before.
void resource_question2::show_type()
{
    resource_form* w = the_resource_form();
    // Indexed by type number; 0 is no editable type and has no title.
    static const char* const titles[] = {nullptr, resmsg::changer_title, resmsg::tape_title, resmsg::cdrom_title,
                                         resmsg::other_title, resmsg::dvd_title};
    w->page2_heading->set_text(titles[type_]);
    const bool media = type_ == RTYPE_CDROM || type_ == RTYPE_DVD;
    w->dnode_group->show(type_ != RTYPE_CHANGER);
    w->tape->show(type_ == RTYPE_TAPE);
    w->changer->show(type_ == RTYPE_CHANGER);
    w->media_group->show(media);
    w->cd_only->show(type_ == RTYPE_CDROM);
    w->other->show(type_ == RTYPE_OTHER);
    w->page3->show(type_ != RTYPE_CHANGER);
}

// The pointer comes straight from the textbox's edit buffer, so copy the text if it is needed
// after the field changes.
const char* resource_question2::get_dnode() const
{
    resource_form* w = the_resource_form();
    if (w == nullptr)
        return nullptr;
    const char* text = w->dnode->get_edit_buffer();
    return *text != '\0' ? text : nullptr;
}

// Changes the field only; the resource gets the value with the next save_to.
void resource_question2::set_locth(long megabytes)
{
    if (resource_form* w = the_resource_form())
        w->locth->set_text(number(megabytes).c_str(), 0);
}

// Writes the fields of the type seen by load. On an object that was never loaded type_ is 0, and
// the check below ends the program.
void resource_question2::save_to(resource* r)
{
    if (!editable_type(type_))
        unsupported(r, false);
    resource_form* w = the_resource_form();
    if (w == nullptr)
        return;
    // An empty node field is stored as null, not as an empty string.
    auto node = [](textbox* t) -> const char* {
        const char* v = t->get_edit_buffer();
        return *v != '\0' ? v : nullptr;
    };
    // An empty block size or threshold means "the drive's default": -1.
    auto number_or_default = [](textbox* t) {
        // Empty gives -1, "0" stays 0 and "64" gives 64. The other number fields use plain atol or
        // atoi, where empty means 0.
        const char* v = t->get_edit_buffer();
        return *v != '\0' ? atol(v) : -1L;
    };
    if (type_ != RTYPE_CHANGER)
        r->set_dnode(node(w->dnode));
    switch (type_) {
    case RTYPE_TAPE:
        r->set_nrnode(node(w->nrnode));
        r->set_tblk(number_or_default(w->tblk));
        r->set_locth(number_or_default(w->locth));
        r->set_tapealert(tristate_value(w->tapealert->get_state()));
        // Undoes the mapping in load: states 0, 1 and 2 become -1, 0 and 1.
        r->set_part(w->part->get_state() - 1);
        break;
    case RTYPE_CHANGER:
        r->set_postload(w->postload->get_state());
        r->set_preunload(w->preunload->get_state());
        r->set_barcode_support(tristate_value(w->barcode->get_state()));
        r->set_nowait(w->wait->get_state() == 1);
        r->set_ldly(atoi(w->ldly->get_edit_buffer()));
        break;
    case RTYPE_CDROM:
    case RTYPE_DVD:
        r->set_mnode(node(w->mnode));
        r->set_cdwbuf(atol(w->cdwbuf->get_edit_buffer()));
        r->set_ne(w->eject->get_state());
        r->set_speed(atoi(w->speed->get_edit_buffer()));
        if (type_ == RTYPE_CDROM) {
            r->set_burnproof(w->burnproof->get_state());
            r->set_use_hdbuf(w->hdbuf->get_state());
        }
        break;
    case RTYPE_OTHER:
        r->set_seek(w->seek->get_state());
        break;
    }
}

// --- Page 3 ---

int resource_question3::media_kind_ = 0;

// The media kind is set before the form is looked up and is static, so volume_hint follows the
// last load of any page 3 object, with or without a display.
void resource_question3::load(resource* r)
{
    const int type = r->get_rtype();
    media_kind_ = type == RTYPE_CDROM ? 1 : type == RTYPE_DVD ? 2 : 0;
    resource_form* w = the_resource_form();
    if (w == nullptr)
        return;
    w->volsz->set_text(number(r->get_volsz()).c_str(), 0);
    w->eblk->set_text(number(r->get_eblk()).c_str(), 0);
    const int comp = r->get_comp();
    // A compression value outside 0 to 2 is shown as N, and the next save stores 0.
    w->comp->set_state(comp >= 0 && comp <= 2 ? comp : 0);
    w->dbuf->set_state(r->get_dbuf() != 0);
}

// Without a form the resource stays untouched; unlike page 1, this page keeps no copy of its
// values. Empty number fields are stored as 0.
void resource_question3::save_to(resource* r)
{
    resource_form* w = the_resource_form();
    if (w == nullptr)
        return;
    r->set_volsz(atol(w->volsz->get_edit_buffer()));
    r->set_eblk(atoi(w->eblk->get_edit_buffer()));
    r->set_comp(w->comp->get_state());
    r->set_dbuf(w->dbuf->get_state());
}

// Gives 0 for an empty field as well as without a form. The unit is 512 bytes, so 128 means 64
// kilobytes.
int resource_question3::get_block_size() const
{
    resource_form* w = the_resource_form();
    return w != nullptr ? atoi(w->eblk->get_edit_buffer()) : 0;
}

void resource_question3::set_block_size(int blocks)
{
    if (resource_form* w = the_resource_form())
        w->eblk->set_text(number(blocks).c_str(), 0);
}

const char* resource_question3::volume_hint()
{
    return media_kind_ == 1 ? resmsg::cd_sizes : media_kind_ == 2 ? resmsg::dvd_sizes : nullptr;
}
