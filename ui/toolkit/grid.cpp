// Grid windows: the focus moved among the children by arrow keys.
#include "toolkit/grid.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "toolkit/toolkit.h"

namespace {
// Directions reuse the key codes, so all are positive and key_direction can return -1 for no move.
constexpr int32_t DIR_DOWN = kkey::down, DIR_UP = kkey::up, DIR_LEFT = kkey::left, DIR_RIGHT = kkey::right;
constexpr int32_t DIR_SPACE = kkey::space;
// Ids below every real id, when the id walk starts.
constexpr int ID_FLOOR = -30000;
}  // namespace

gridwin::gridwin(kframe* parent, int id, const Align&)
{
    id_ = id;
    if (parent != nullptr)
        parent->add_child(this);
    show();
}

int gridwin::remove_child(kwidget* child)
{
    // Forgotten before the base class detaches it, so no later move starts from a child that has
    // left the grid.
    if (child == current_) {
        current_ = nullptr;
        current_id_ = -1;
    }
    return kframe::remove_child(child);
}

int gridwin::deliver(kevent* event)
{
    // The event is routed below first; the grid acts on a key only when nobody there consumed it.
    // With nested grids the inner one thus moves first, and its -1 lets the outer one try.
    const int r = kframe::deliver(event);
    if (r == 0) {
        if (event->type == EV_GETFOCUS && event->target != this) {
            kwidget* child = event->target;
            // Climbs from the widget that took the focus to the direct child holding it: for a
            // button inside a panel in this grid, current_ becomes the panel.
            while (child != nullptr && child->get_parent() != this)
                child = child->get_parent();
            if (child != nullptr) {
                current_ = child;
                current_id_ = child->get_id();
            }
        }
        return 0;
    }
    if (event->type != EV_KEY)
        return r;
    return move_on_key(event);
}

int32_t gridwin::key_direction(int32_t key)
{
    switch (key) {
    case kkey::space:
    case kkey::ret:
        // Return counts as Space; step turns this into a move to the right or, after set_vertical,
        // to the next id.
        return DIR_SPACE;
    case kkey::up:
        return DIR_UP;
    case kkey::right:
        return DIR_RIGHT;
    case kkey::down:
    case kkey::line_feed:
        return DIR_DOWN;
    case kkey::left:
    case kkey::backspace_ctl:
        return DIR_LEFT;
    default:
        return -1;
    }
}

int32_t ddgridwin::key_direction(int32_t key)
{
    switch (key) {
    case kkey::space:
    case kkey::ret:
    case kkey::line_feed:
    case kkey::down:
        return DIR_DOWN;
    case kkey::up:
        return DIR_UP;
    default:
        // Left and Right give -1, so they stay unconsumed and an enclosing grid can move on them.
        return -1;
    }
}

int gridwin::move_on_key(kevent* event)
{
    // Starts a new record, so wrapped from an earlier move is not handed to the next child.
    move_ = kgrid_move();
    const int32_t direction = key_direction(event->mod0);
    if (direction < 0)
        return -1;
    move_.direction = direction;
    const int moved = step(current_) == 0;
    // step gives 1 when the focus fell back to where it was. The key then goes on to the frames
    // above, unless keep_keys_ holds it here.
    return (moved || keep_keys_) ? 0 : -1;
}

int gridwin::handle_event(kevent* event)
{
    if (event->type != EV_GETFOCUS)
        return kframe::handle_event(event);
    if (event->argument != nullptr) {
        // An enclosing grid passes its movement record through give_focus, so a Down that enters
        // this grid goes on as a Down from its upper edge. A non-null argument must therefore
        // point to a kgrid_move.
        move_ = *static_cast<const kgrid_move*>(event->argument);
    } else {
        move_ = kgrid_move();
        move_.direction = ENTERED;
    }
    return step(nullptr) == 0 ? 0 : -1;
}

bool gridwin::measurable(kwidget* child)
{
    // The region is asked for last: on a plain frame get_region ends the program, and the first
    // two tests keep hidden or unfocusable ones from getting that far.
    return child->is_shown() && child->can_focus() && child->get_region() != nullptr;
}

void gridwin::give_focus(kwidget* candidate)
{
    k_focus(k_focus_ring(), candidate, &move_);
    // Recorded even if the candidate refused; step and focus_first look at k_state.focus_widget,
    // which k_focus leaves null after a refusal, to see whether to go on.
    current_ = candidate;
    current_id_ = candidate->get_id();
    if (k_state.focus_widget != nullptr) {
        kevent moved(EV_SPECIAL, candidate, CMD_GRID_MOVED);
        int result = 0;
        kw::do_callback(this, &moved, &result);
    }
}

int gridwin::step(kwidget* start)
{
    int dx = 0, dy = 0;
    bool by_id = false, current_first = false;
    switch (move_.direction) {
    case DIR_DOWN:
        dy = 1;
        break;
    case DIR_UP:
        dy = -1;
        break;
    case DIR_LEFT:
        dx = -1;
        break;
    case DIR_RIGHT:
        dx = 1;
        break;
    case DIR_SPACE:
        if (space_by_id_) {
            by_id = true;
            dy = 1;
            // Space is rewritten as a plain arrow because this record goes to the child, and a
            // nested grid should see a direction.
            move_.direction = DIR_DOWN;
        } else {
            dx = 1;
            move_.direction = DIR_RIGHT;
        }
        break;
    case ENTERED:
        // Without a remembered child, entry goes to the top-left one. With one, that child is
        // offered first and the walk goes on downward if it refuses.
        if (!(remember_ && current_ != nullptr))
            return focus_first();
        current_first = true;
        dy = 1;
        break;
    default:
        return 1;
    }

    // Candidates that refused are not offered again: a walk that comes
    // round (list order wraps) ends as finding none.
    std::vector<kwidget*> tried;
    kwidget* last = start;
    bool first_pass = true, fell_back = false;
    // Each pass offers the focus to one candidate and continues from it after a refusal, until one
    // accepts or the walk falls back to start.
    do {
        kwidget* candidate;
        if (first_pass && current_first) {
            candidate = current_;
        } else if (by_id) {
            // Picks the lowest id above the last one: from 5 among 5, 9 and 12 it takes 9.
            // Children sharing the last id are passed over.
            const int floor = last != nullptr ? last->get_id() : ID_FLOOR;
            candidate = nullptr;
            for (int i = 0; i < children_.count(); ++i) {
                kwidget* c = children_.at(i);
                if (c->is_shown() && c->can_focus() && c->get_id() > floor &&
                    (candidate == nullptr || c->get_id() < candidate->get_id()))
                    candidate = c;
            }
        } else {
            candidate = move_focus(last, dx, dy);
        }
        first_pass = false;
        // In a cycgridwin with children A, B, C and start A, if B, C and A all refuse, B comes up
        // again, counts as none, and A is offered once more as the fallback.
        if (candidate != nullptr && std::find(tried.begin(), tried.end(), candidate) != tried.end())
            candidate = nullptr;
        if (candidate == nullptr) {
            // On entry there is no child to go back to, so the grid reports failure and
            // handle_event refuses the focus.
            if (start == nullptr) {
                current_ = nullptr;
                current_id_ = -1;
                return 1;
            }
            candidate = start;
            fell_back = true;
        }
        tried.push_back(candidate);
        give_focus(candidate);
        last = candidate;
    } while (!fell_back && k_state.focus_widget == nullptr);
    return fell_back ? 1 : 0;
}

int gridwin::focus_first()
{
    std::vector<kwidget*> order;
    for (int i = 0; i < children_.count(); ++i)
        if (measurable(children_.at(i)))
            order.push_back(children_.at(i));
    // Reading order, by row and then column; children with the same corner keep their list order.
    std::stable_sort(order.begin(), order.end(), [](kwidget* a, kwidget* b) {
        KRegion* ra = a->get_region();
        KRegion* rb = b->get_region();
        return ra->y1() != rb->y1() ? ra->y1() < rb->y1() : ra->x1() < rb->x1();
    });
    bool any_refused = false;
    int32_t refused_row = 0, refused_column = 0;
    for (kwidget* c : order) {
        KRegion* r = c->get_region();
        // After a refusal only children strictly later in reading order.
        if (any_refused && !(r->y1() > refused_row || (r->y1() == refused_row && r->x1() > refused_column)))
            continue;
        give_focus(c);
        if (k_state.focus_widget != nullptr)
            return 0;
        any_refused = true;
        refused_row = r->y1();
        refused_column = r->x1();
    }
    return 1;
}

kwidget* gridwin::move_focus(kwidget* current, int dx, int dy)
{
    int32_t rx1, ry1, rx2, ry2;
    // With no current child the reference is a thin box outside the edge the walk starts from. For
    // coordinates within 999 of zero, every child then lies in the arrow's direction and overlaps
    // the box across it.
    if (current != nullptr) {
        KRegion* r = current->get_region();
        rx1 = r->x1();
        ry1 = r->y1();
        rx2 = r->x2();
        ry2 = r->y2();
    } else if (dx > 0) {  // a line far to the left
        rx1 = -1000, rx2 = -999, ry1 = -1000, ry2 = 1000;
    } else if (dx < 0) {
        rx1 = 1000, rx2 = 1001, ry1 = -1000, ry2 = 1000;
    } else if (dy > 0) {  // a line far above
        ry1 = -1000, ry2 = -999, rx1 = -1000, rx2 = 1000;
    } else {
        ry1 = 1000, ry2 = 1001, rx1 = -1000, rx2 = 1000;
    }

    kwidget* best = nullptr;
    // The starting distances are larger than any expected on a screen, so the first child in the
    // right direction wins.
    int32_t bd1 = 10002, bd2 = 10002, box = 0, boy = 0, bpx = 0, bpy = 0;
    for (int i = 0; i < children_.count(); ++i) {
        kwidget* c = children_.at(i);
        if (!measurable(c))
            continue;
        KRegion* r = c->get_region();
        const int32_t d1 = r->x1() - rx1, d2 = r->y1() - ry1;
        // Skips current itself, and also any other child with the same top-left corner.
        if (d1 == 0 && d2 == 0)
            continue;
        const int32_t ox = r->x2() - rx1, oy = r->y2() - ry1;
        const int32_t px = r->x1() - rx2, py = r->y1() - ry2;
        // rows tells whether the child's row range meets the current one: for current rows 4 to 6
        // and child rows 6 to 8, oy is 4 and py is 0, so it does. cols is the same test for
        // columns.
        const bool rows = oy >= 0 && py <= 0, best_rows = boy >= 0 && bpy <= 0;
        const bool cols = ox >= 0 && px <= 0, best_cols = box >= 0 && bpx <= 0;
        bool take = false;
        // Sideways offset comes before distance. Going right from column 10, row 5, with the child
        // at column 20, row 5 as best so far (d2 = 0), one at column 15, row 6 is rejected though
        // nearer, since its d2 is 1. Among those that pass, the nearer wins, then one sharing rows
        // with current, then the smaller oy.
        if (dx != 0 && std::abs(d2) <= std::abs(bd2) && dx * d1 > 0)
            take = std::abs(d1) < std::abs(bd1) || (rows && !best_rows) ||
                   (std::abs(d1) == std::abs(bd1) && std::abs(oy) < std::abs(boy));
        if (dy != 0 && !take) {
            // The vertical case mirrors the one above with the axes swapped: no further sideways
            // than the best, and strictly in the arrow's direction.
            if (std::abs(d1) > std::abs(bd1) || dy * d2 < 1)
                continue;
            take = std::abs(d2) < std::abs(bd2) || (cols && !best_cols) ||
                   (std::abs(d2) == std::abs(bd2) && std::abs(ox) < std::abs(box));
        }
        if (take) {
            best = c;
            bd1 = d1, bd2 = d2, box = ox, boy = oy, bpx = px, bpy = py;
        }
    }
    return best;
}

kwidget* ddgridwin::move_focus(kwidget* current, int dx, int dy)
{
    const int s = dy != 0 ? dy : dx;
    if (s == 0)
        return nullptr;
    // Multiplying ids by s turns Up into the same search for the smallest larger value. Going Up
    // from id 3 among 1, 2 and 3, the values are -1, -2 and -3; the smallest above -3 is -2, so id
    // 2. With no current child the base lies beyond the ids on the starting side. The 64-bit type
    // keeps the negation from overflowing.
    const int64_t base = current != nullptr ? current->get_id() : -int64_t(s) * 30000;
    kwidget* best = nullptr;
    int64_t best_value = 0;
    for (int i = 0; i < children_.count(); ++i) {
        kwidget* c = children_.at(i);
        if (!c->is_shown() || !c->can_focus())
            continue;
        const int64_t value = int64_t(c->get_id()) * s;
        if (value > base * s && (best == nullptr || value < best_value)) {
            best = c;
            best_value = value;
        }
    }
    return best;
}

kwidget* cycgridwin::move_focus(kwidget* current, int dx, int dy)
{
    const int s = dy != 0 ? dy : dx;
    // Entering forward starts at the first child, backward at the last, and neither counts as
    // wrapped. Shown and focusable are not tested in this walk; step moves on from a child that
    // does not take the focus.
    if (current == nullptr)
        return s < 0 ? children_.last() : children_.first();
    if (s >= 1) {
        kwidget* next = children_.next_after(current);
        if (next == nullptr) {
            next = children_.first();
            // Set before step calls give_focus, so the child taking the focus can read it in the
            // record.
            move_.wrapped = 1;
        }
        return next;
    }
    if (s < 0) {
        kwidget* prev = children_.prev_before(current);
        if (prev == nullptr) {
            prev = children_.last();
            move_.wrapped = 1;
        }
        return prev;
    }
    return current;
}
