// The domain wizard.
#include "dialogs/vdomain_wiz.h"

#include "dialogs/selection.h"
#include "dialogs/texts.h"
#include "dialogs/vdomain_question.h"
#include "dialogs/wizard_pages.h"
#include "pages/infoquestion.h"
#include "pages/text_question.h"
#include "pages/yesno_question.h"
#include "records/vdomain.h"

namespace {

using dlgmsg::cancel;
using dlgmsg::next;
using dlgmsg::prev;

struct text_page_row {
    const char* prompt;
    const char* chars;
    const char* title;
    const char* key;
    const char* fallback;  // shown when the key is unset or empty
};

// Rows are in page order, and load_pages() and store_pages() pair row i with texts[i]. The name
// must stay at NAME_PAGE, and rows from there on refuse empty text, so a new optional page belongs
// before the name, with NAME_PAGE raised to match.
const text_page_row TEXT_PAGES[] = {
    {dlgmsg::domain_wiz_include, dlgmsg::wizard_file_chars, dlgmsg::domain_wiz_include_title, vdomain::KEY_INCLUDE,
     dlgmsg::domain_wiz_include_default},
    {dlgmsg::domain_wiz_include_lists, dlgmsg::wizard_file_chars, dlgmsg::domain_wiz_include_title,
     vdomain::KEY_INCL_F, ""},
    {dlgmsg::domain_wiz_exclude, dlgmsg::wizard_file_chars, dlgmsg::domain_wiz_exclude_title, vdomain::KEY_EXCLUDE,
     dlgmsg::domain_wiz_exclude_default},
    {dlgmsg::domain_wiz_exclude_lists, dlgmsg::wizard_file_chars, dlgmsg::domain_wiz_exclude_title,
     vdomain::KEY_EXCL_F, ""},
    {dlgmsg::domain_wiz_name, dlgmsg::name_chars, dlgmsg::domain_wiz_name_title, pconfig::KEY_NAME, ""},
    {dlgmsg::domain_wiz_desc, dlgmsg::desc_chars, dlgmsg::domain_wiz_desc_title, pconfig::KEY_DESC, ""},
};
constexpr int TEXT_PAGE_COUNT = sizeof TEXT_PAGES / sizeof TEXT_PAGES[0];
constexpr int NAME_PAGE = 4;

// run.pages holds pointers to the members of this object, so the object must stay in place and
// keep its pages for as long as run is used.
struct domain_wiz_pages {
    infoquestion intro{dlgmsg::domain_wiz_intro, next, prev, cancel};
    std::unique_ptr<text_question> texts[TEXT_PAGE_COUNT];
    yesno_question view{dlgmsg::domain_wiz_view, dlgmsg::domain_wiz_view_yes, dlgmsg::domain_wiz_view_no,
                        next, prev, cancel};
    infoquestion save{dlgmsg::domain_wiz_save, dlgmsg::save, prev, cancel};
    vdomain_question dialog{nullptr, next, prev, cancel, 0};
    wizard_run run;

    domain_wiz_pages()
    {
        // The order of these calls is the order of the wizard: the intro, the text pages, the view
        // question and last the save page.
        run.pages.push_back(&intro);
        for (int i = 0; i < TEXT_PAGE_COUNT; ++i) {
            const text_page_row& row = TEXT_PAGES[i];
            texts[i] = std::make_unique<text_question>(next, prev, cancel, row.prompt, row.chars,
                                                       row.fallback, row.title);
            if (i >= NAME_PAGE)
                texts[i]->set_allow_empty(0);
            run.pages.push_back(texts[i].get());
        }
        run.pages.push_back(&view);
        run.pages.push_back(&save);
        run.view_page = &view;
    }
};
domain_wiz_pages* pages = nullptr;

}  // namespace

vdomain_wiz::vdomain_wiz(vdomain* domain, int commit_mode, const char* next_label, const char* prev_label,
                         const char* exit_label)
    : pcui_question(0, commit_mode, 0), domain_(domain)
{
    set_button_labels(next_label, prev_label, exit_label);
    shared_pages_of(pages);
}

vdomain_wiz::~vdomain_wiz() = default;

void vdomain_wiz::load_pages()
{
    domain_wiz_pages& p = shared_pages_of(pages);
    for (int i = 0; i < TEXT_PAGE_COUNT; ++i) {
        const text_page_row& row = TEXT_PAGES[i];
        const char* v = domain_->get_value(row.key);
        // Dropping the stored name of an unnamed domain makes the page fall back to its empty
        // text, so the user has to type a real name.
        if (i == NAME_PAGE && domain_->is_unnamed())
            v = nullptr;
        // An empty value counts as unset, so an Include that was cleared and stored comes back as
        // the fallback on the next load.
        p.texts[i]->set_text(v != nullptr && *v != '\0' ? v : row.fallback);
    }
}

// Writes the fallbacks too: an Include page left untouched puts its default into the record. Keys
// outside TEXT_PAGES are not touched.
void vdomain_wiz::store_pages()
{
    domain_wiz_pages& p = shared_pages_of(pages);
    for (int i = 0; i < TEXT_PAGE_COUNT; ++i)
        domain_->set_value(TEXT_PAGES[i].key, p.texts[i]->get_text(), 0);
}

int vdomain_wiz::show()
{
    if (domain_ == nullptr)
        return mainwinret = RESULT_EXIT;
    domain_wiz_pages& p = shared_pages_of(pages);
    p.run.set_labels(get_next_label(), get_prev_label(), get_exit_label());
    load_pages();
    // The backup has to be taken before the run, because the way through the full dialog already
    // writes to the domain while the wizard is still open.
    domain_->backup(WIZARD_BACKUP);
    const auto put_back = [this] { domain_->restore(WIZARD_BACKUP); };
    // Pages and dialog edit the same record. The first callback stores the pages so that the
    // dialog starts from what was typed; the second reloads them, or the final store_pages() would
    // overwrite the dialog's changes with old text. The last two both restore the backup.
    const int r = p.run.run(
        [&] {
            store_pages();
            p.dialog.set_domain(domain_);
            return p.dialog.show();
        },
        [this] { load_pages(); }, put_back, put_back);
    // Unless the dialog was opened, this is the first time the typed texts reach the record, so it
    // must come before commit().
    if (r == RESULT_NEXT) {
        store_pages();
        commit(domain_);
    }
    return mainwinret = r;
}
