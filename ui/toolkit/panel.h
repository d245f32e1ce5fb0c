// kpanel: a frame that occupies a rectangle of the screen. Its region comes
// from an Align; a border of up to four sides (1 top, 2 right, 4 bottom,
// 8 left) insets its interior, to which its children anchor their layouts;
// texts sit in its top and bottom border lines; a scroll origin shifts its
// contents.
//
// Layout runs top-down: EV_BASIS delivered to a panel recomputes its
// visible rectangles (its region less the content offset, clipped to the
// enclosing panel's visible interior) and hands them to its peer, then
// goes on to every child, each using its parent's fresh visible interior.
// request_layout posts that event through the top-level window, so the
// layout runs at once.
#pragma once

#include <memory>
#include <string>

#include "toolkit/align.h"
#include "toolkit/frame.h"

class kwinpeer;

class kpanel : public kframe {
public:
    static constexpr int PEER_ID = 3;

    // A shown panel laid out by the Align, added to its parent (when given);
    // ends the program when the display gives no peer.
    kpanel(kframe* parent, const Align& align);
    // The start of a window: a peer of that id, no region, not shown; the
    // window constructors complete it.
    explicit kpanel(int peer_id);

    kpanel* get_focus_panel() override;
    kpanel* get_status_panel() override;
    kpanel* get_panel() override { return this; }
    KRegion* get_region() override { return kwidget::get_region(); }
    int handle_event(kevent* event) override;

    // A copy of the text (null clears it) as the bottom border line.
    virtual int set_caption(const char* text, int redraw);
    // The right-hand text of the bottom border line (pointer kept).
    virtual int set_style(const char* text, int redraw);
    virtual int set_border(int flags);
    // Posts EV_REFRAME for the panel; the window's result, 0 without one.
    virtual int redraw();
    virtual const KPoint& get_origin() { return scroll_origin_; }
    virtual int set_origin(const KPoint& origin);
    virtual int set_origin_pair(int32_t x, int32_t y);
    virtual int move_origin(int32_t dx, int32_t dy);
    virtual int set_origin_xy(int32_t x, int32_t y);
    virtual int set_geometry(int mode, const KPoint& a, const KPoint& b);
    // Posts EV_BASIS for the panel; the window's result, 0 without one.
    virtual int request_layout();
    virtual int update_interior();
    // The enclosing panel's content offset plus its scroll origin.
    virtual const KPoint& get_interior_origin() { return content_offset_; }

    // The panel's region and border make the interior and set the peer up,
    // then it joins its parent and is laid out. Ends the program without a
    // peer or when the panel is already shown.
    void build_interior(kframe* parent, int flags);
    KRegion* get_interior() { return interior_.get(); }
    // The title pointer is kept; 0.
    int set_title(const char* text);
    const KUserRegion& get_visible() const { return visible_; }
    const KUserRegion& get_visible_interior() const { return visible_interior_; }
    int outer_hidden() const { return outer_hidden_; }
    int interior_hidden() const { return interior_hidden_; }
    int border_word() const { return border_word_; }
    kwinpeer* window_peer();

protected:
    std::unique_ptr<KBorderRegion> interior_;
    KPoint geometry_a_, geometry_b_;
    int geometry_mode_ = 0;
    KPoint scroll_origin_;
    KPoint content_offset_;
    KUserRegion visible_{0, 0, 0, 0};
    KUserRegion visible_interior_{0, 0, 0, 0};
    int outer_hidden_ = 0;
    int interior_hidden_ = 0;
    int border_word_ = 0;
    int left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
    std::string caption_;
    bool has_caption_ = false;

private:
    int post(int32_t type);
};
