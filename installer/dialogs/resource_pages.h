// The three pages of the resource dialog, shown together in its one window:
//
//   page 1  general information: type (shown only), name, description,
//           changer association button (411), control node, interface;
//   page 2  the fields of the resource's type: tape, changer, CD-ROM, DVD
//           or other device, with the " Manual Check " button (403) of a
//           tape drive;
//   page 3  the default backup properties (volume size in KB, block size
//           in 512-byte blocks, compression, double buffering); never for a
//           changer.
//
// A page is not run on its own: load fills its fields from a resource and
// sets what is visible, save_to writes its fields back. Texts from the
// resource manager longer than a field's 499 characters are cut there.
//
// A resource type outside 1 to 5 cannot be edited: page 2's load and
// save_to shut the display down, report the resource on standard output
// and error and end the program with status 44.
#pragma once

#include <memory>
#include <string>

class button;
class checkbox;
class kTLW;
class label;
class listbox;
class resource;
class textbox;
struct dialog_form;

// The shared window of the resource dialog and every field of its pages
// (built once per process while the display is active; null otherwise).
struct resource_form {
    // Ids of the fields the dialogs and tests reach.
    static constexpr int NAME = 11, DESC = 12, ASSOC = 411, CNODE = 563, IFACE = 530;
    static constexpr int MANUAL_CHECK = 403;

    resource_form();
    ~resource_form();
    kTLW* window() const;

    std::unique_ptr<dialog_form> form;
    // Page 1.
    label* page1_heading;
    label* type;
    textbox* name;
    textbox* desc;
    button* assoc;
    label* cnode_caption;
    textbox* cnode;
    label* iface_caption;
    listbox* iface;
    // Page 2 (captions are kept with their fields; see resource_pages.cpp).
    label* page2_heading;
    textbox* dnode;
    textbox* nrnode;
    textbox* tblk;
    textbox* locth;
    button* manual_check;
    checkbox* tapealert;
    checkbox* part;
    checkbox* postload;
    checkbox* preunload;
    checkbox* barcode;
    checkbox* wait;
    textbox* ldly;
    textbox* mnode;
    textbox* cdwbuf;
    checkbox* eject;
    label* media;
    checkbox* burnproof;
    checkbox* hdbuf;
    textbox* speed;
    checkbox* seek;
    // Page 3.
    label* page3_heading;
    textbox* volsz;
    textbox* eblk;
    checkbox* comp;
    checkbox* dbuf;
    // The dialog's message line.
    label* message;

    struct group;
    std::unique_ptr<group> tape, changer, media_group, cd_only, other, dnode_group, page3;
};
// The form, built on first use; null while the display is not active.
resource_form* the_resource_form();

// Page 1. While assoc_button_hold is non-zero (the autodetect page walks
// through the detected devices) the association button is hidden.
class resource_question1 {
public:
    static int assoc_button_hold;
    void load(resource* r);
    void save_to(resource* r);
    const std::string& get_name() const { return name_; }
    const std::string& get_desc() const { return desc_; }
    const std::string& get_cnode() const { return cnode_; }
    int get_iface() const { return iface_; }

private:
    std::string name_, desc_, cnode_;
    int iface_ = 2;
};

// Page 2.
class resource_question2 {
public:
    void load(resource* r);
    void save_to(resource* r);
    int get_type() const { return type_; }
    // The data node field; null when it is empty.
    const char* get_dnode() const;
    void set_locth(long megabytes);
    // "CD-R, DVD-R", ... of the media slots the resource can write, or
    // "(Device Cannot Write)".
    static std::string writable_media(resource* r);

private:
    void show_type();
    int type_ = 0;
};

// Page 3.
class resource_question3 {
public:
    void load(resource* r);
    void save_to(resource* r);
    // The block size field in 512-byte blocks (atoi), and set from one.
    int get_block_size() const;
    void set_block_size(int blocks);
    // The message line hint of the volume size field: the CD or DVD sizes
    // of the last loaded type, else null.
    static const char* volume_hint();

private:
    static int media_kind_;
};
