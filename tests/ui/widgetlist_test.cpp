// Widget lists and the focus ring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/toolkit.h"
#include "toolkit/widget.h"
#include "toolkit/widgetlist.h"

namespace {

// Widgets a to e and a way to spell a list's order with their letters.
struct abcd {
    // The widgets are told apart by address alone, so this struct must stay in place and outlive
    // any list filled from it.
    kwidget a, b, c, d, e;
    std::string name(const kwidget* w) const
    {
        // Null spells "-" and a widget that is none of the five spells "?", so a wrong pointer
        // shows up in the failure message instead of being read as a letter.
        return w == &a ? "a" : w == &b ? "b" : w == &c ? "c" : w == &d ? "d" : w == &e ? "e"
             : w == nullptr ? "-" : "?";
    }
    kwidget* by_name(char n)
    {
        // Any letter other than a to d gives e, so a mistyped letter in a table is not noticed
        // here.
        return n == 'a' ? &a : n == 'b' ? &b : n == 'c' ? &c : n == 'd' ? &d : &e;
    }
    // The walk from the first entry, once round a wrapping list.
    std::string order(kwidgetlist& l) const
    {
        std::string s;
        kwidget* start = l.first();
        for (kwidget* w = start; w != nullptr;) {
            s += name(w);
            w = l.next_after(w);
            // A wrapping list has no null at its end; coming back to the start is what stops the
            // walk. On other lists the loop ends at null.
            if (w == start)
                break;
        }
        return s;
    }
    // Leaves e out on purpose, so that a test can add it as a fifth entry.
    void fill(kwidgetlist& l)
    {
        for (kwidget* w : {&a, &b, &c, &d})
            l.add(w);
    }
};

TEST(WidgetList, AddKeepsOrderWithoutDuplicates)
{
    abcd w;
    kwidgetlist l;
    EXPECT_EQ(l.first(), nullptr);
    EXPECT_EQ(l.last(), nullptr);
    w.fill(l);
    // Adding b again neither moves it nor raises the count, and adding null is ignored, so the
    // list still holds four.
    l.add(&w.b);
    l.add(nullptr);
    EXPECT_EQ(w.order(l), "abcd");
    EXPECT_EQ(l.count(), 4);

    // The list is compared by address, so the vector gets its full size at once; growing it later
    // would move the widgets.
    std::vector<kwidget> many(17);
    kwidgetlist big;
    for (kwidget& k : many)
        big.add(&k);
    ASSERT_EQ(big.count(), 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(big.at(i), &many[static_cast<size_t>(i)]);
}

TEST(WidgetList, Moves)
{
    struct {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so the list and its
        // widgets are passed in as arguments.
        void (*move)(abcd&, kwidgetlist&);
        const char* expected;
    } cases[] = {
        {"first before third", [](abcd& w, kwidgetlist& l) { l.move_before(&w.a, &w.c); }, "bacd"},
        {"last before first", [](abcd& w, kwidgetlist& l) { l.move_before(&w.d, &w.a); }, "dabc"},
        {"already just before", [](abcd& w, kwidgetlist& l) { l.move_before(&w.b, &w.c); }, "abcd"},
        {"before itself", [](abcd& w, kwidgetlist& l) { l.move_before(&w.b, &w.b); }, "abcd"},
        {"to the front", [](abcd& w, kwidgetlist& l) { l.move_to_front(&w.c); }, "cabd"},
        {"to the back", [](abcd& w, kwidgetlist& l) { l.move_to_back(&w.b); }, "acdb"},
        {"remove the middle", [](abcd& w, kwidgetlist& l) { l.remove(&w.b); }, "acd"},
    };
    // Each case starts from a fresh "abcd". Moving a before c, for example, takes a out, leaving
    // "bcd", and puts it back in front of c, which gives "bacd".
    for (const auto& c : cases) {
        abcd w;
        kwidgetlist l;
        w.fill(l);
        c.move(w, l);
        EXPECT_EQ(w.order(l), c.expected) << c.what;
    }
    abcd w;
    kwidget stranger;
    kwidgetlist l;
    w.fill(l);
    l.move_before(&stranger, &w.a);
    l.move_to_front(&stranger);
    l.remove(&stranger);
    EXPECT_EQ(w.order(l), "abcd") << "an absent widget changes nothing";
}

TEST(WidgetList, NeighboursWrapOnlyOnAWrappingList)
{
    abcd w;
    kwidgetlist children;
    w.fill(children);
    EXPECT_EQ(children.next_after(&w.d), nullptr);
    EXPECT_EQ(children.prev_before(&w.a), nullptr);
    EXPECT_EQ(children.next_after(&w.b), &w.c);
    EXPECT_EQ(children.prev_before(&w.c), &w.b);

    // The ring's list wraps without being told to, unlike a plain list: after d comes a. A widget
    // that is not in the list has no neighbour even there.
    kfocusring ring;
    w.fill(*ring.get_list());
    EXPECT_EQ(ring.get_list()->next_after(&w.d), &w.a);
    EXPECT_EQ(ring.get_list()->prev_before(&w.a), &w.d);
    kwidget stranger;
    EXPECT_EQ(ring.get_list()->next_after(&stranger), nullptr);
}

// The walk keeps its place between calls; widgets taken out meanwhile must
// not come back out of the walk.
TEST(WidgetList, WalkAfterARemovalNeverYieldsARemovedWidget)
{
    // Asking for the neighbour of a removed widget yields nothing, even on a wrapping list, while
    // a widget still in the list finds the next one left: with c gone, b is followed by d.
    struct {
        const char* what;
        bool wrap;
        char walk_to;         // the walk stops after returning this one
        const char* removed;  // in this order
        char asked;           // next_after of this one afterwards
        const char* expected;
    } cases[] = {
        {"the last two, the cursor on the first of them", false, 'd', "ed", 'd', "-"},
        {"the same on a wrapping list", true, 'd', "ed", 'd', "-"},
        {"the last one, just returned", false, 'e', "e", 'e', "-"},
        {"one before the cursor", false, 'c', "a", 'c', "d"},
        {"the one just returned, in the middle", false, 'b', "b", 'b', "-"},
        {"the one after the cursor", false, 'b', "c", 'b', "d"},
    };
    for (const auto& c : cases) {
        abcd w;
        kwidgetlist l;
        l.set_wrap(c.wrap);
        w.fill(l);
        l.add(&w.e);
        kwidget* at = l.first();
        // The walk goes through next_after step by step, because that is what moves the remembered
        // place. The letter must be in the list, or the loop would not end.
        while (at != w.by_name(c.walk_to))
            at = l.next_after(at);
        // The order matters: "ed" removes e first, so d is the last entry by the time it goes.
        for (const char* r = c.removed; *r; ++r)
            l.remove(w.by_name(*r));
        EXPECT_EQ(w.name(l.next_after(w.by_name(c.asked))), c.expected) << c.what;
    }
}

TEST(FocusRing, RemovingTheFocusWidgetLeavesNoFocus)
{
    abcd w;
    kfocusring ring;
    w.fill(*ring.get_list());
    // Set directly rather than through k_focus, so the test depends on the pointer alone. The
    // state is global, and removing b below also keeps it from pointing at a widget that ends with
    // this test.
    k_state.focus_widget = &w.b;
    ring.remove(&w.c);
    EXPECT_EQ(k_state.focus_widget, &w.b);
    ring.remove(&w.b);
    EXPECT_EQ(k_state.focus_widget, nullptr);
    EXPECT_EQ(w.order(*ring.get_list()), "ad");
}

}  // namespace
