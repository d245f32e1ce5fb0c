// The layout-string reader of Align.
#include "toolkit/align.h"

#include <cctype>
#include <cstdlib>

#include "toolkit/messages.h"

namespace {

// Turns a layout string and its list of anchors into the fields of an Align. The constructor walks
// the string letter by letter; anchor_reader hands out the anchors in the same order and checks
// their kinds, while read_number moves the constructor's cursor past each number. Any mismatch
// goes to k_stop, which ends the program, so a caller never receives a half-read Align. The result
// keeps the anchor pointers themselves, so the points and regions must outlive its use.
const char* kind_name(align_arg::kind_t kind)
{
    switch (kind) {
    case align_arg::POINT:
        return "a point";
    case align_arg::REGION:
        return "a region";
    case align_arg::ALIGN:
        return "an Align";
    }
    return "?";
}

// Reads the letters' anchors in order, each checked against the kind its
// letter takes.
class anchor_reader {
public:
    // Keeps pointers into the caller's initializer list, whose array may be gone after the full
    // expression, so a reader must not outlive the constructor call that made it.
    anchor_reader(const char* layout, std::initializer_list<align_arg> anchors)
        : layout_(layout), next_(anchors.begin()), end_(anchors.end()), count_(anchors.size())
    {
    }

    const align_arg& take(char letter, const align_arg::kind_t* wanted)
    {
        const int number = static_cast<int>(taken_) + 1;
        // Relies on k_stop not returning, as the next step would read past the list. The number
        // counts from 1: "tl" with a single point stops at "l" with number 2.
        if (next_ == end_)
            k_stop(kmsg::align_missing, letter, layout_, number);
        const align_arg& arg = *next_++;
        ++taken_;
        if (wanted && arg.kind != *wanted)
            k_stop(kmsg::align_wrong_kind, letter, layout_, kind_name(*wanted), number, kind_name(arg.kind));
        return arg;
    }
    // The union member is read only after take() has matched the kind, so it is the member that
    // was set.
    const KPoint* point(char letter) { return take(letter, &POINT).point; }
    const KRegion* region(char letter) { return take(letter, &REGION).region; }
    const Align* align(char letter) { return take(letter, &ALIGN).align; }
    void any(char letter) { take(letter, nullptr); }

    void check_all_taken() const
    {
        // Only surplus anchors can show up here, because take() stops on a shortage: "t" with two
        // points gives 1 taken of 2.
        if (taken_ != count_)
            k_stop(kmsg::align_extra, layout_, static_cast<int>(taken_), static_cast<int>(count_));
    }

private:
    // Named constants with an address, since take() wants a pointer so that null can mean any
    // kind.
    static constexpr align_arg::kind_t POINT = align_arg::POINT;
    static constexpr align_arg::kind_t REGION = align_arg::REGION;
    static constexpr align_arg::kind_t ALIGN = align_arg::ALIGN;

    const char* layout_;
    const align_arg* next_;
    const align_arg* end_;
    size_t count_;
    size_t taken_ = 0;
};

// An optional sign and decimal digits; 0 without digits.
int32_t read_number(const char*& s)
{
    int sign = 1;
    if (*s == '-' || *s == '+') {
        if (*s == '-')
            sign = -1;
        ++s;
    }
    int64_t value = 0;
    while (isdigit(static_cast<unsigned char>(*s))) {
        value = value * 10 + (*s - '0');
        // Clamping after each digit keeps the next multiplication by ten within 64 bits, however
        // long the number is.
        if (value > INT32_MAX)
            value = INT32_MAX;
        ++s;
    }
    return static_cast<int32_t>(sign * value);
}

}  // namespace

Align::Align(const char* layout, std::initializer_list<align_arg> anchors)
{
    const char* text = layout ? layout : "";
    anchor_reader args(text, anchors);
    const char* s = text;
    while (*s) {
        const char letter = *s++;
        // A "0" right after a letter is skipped; after a side letter it also
        // means the side has no anchor.
        const bool zero = *s == '0';
        // "t0+5" takes no anchor and has offset 5, but "t+0" takes one, because the "0" does not
        // follow the letter directly.
        if (zero)
            ++s;
        switch (letter) {
        case 't':
            if (!zero)
                top = args.point(letter);
            top_offset = read_number(s) * vunit;
            break;
        case 'b':
            if (!zero)
                bottom = args.point(letter);
            bottom_offset = read_number(s) * vunit;
            break;
        case 'l':
            if (!zero)
                left = args.point(letter);
            left_offset = read_number(s) * hunit;
            break;
        case 'r':
            if (!zero)
                right = args.point(letter);
            right_offset = read_number(s) * hunit;
            break;
        case 'H':
        case 'L':
        case 'R':
            href = args.region(letter);
            // The flag bits add up while href and the offset keep the last value, so "HL" leaves
            // both bits set with the region of "L".
            flags |= letter == 'H' ? H_CENTRE : letter == 'L' ? LEFT_OF : RIGHT_OF;
            hplace_offset = read_number(s) * hunit;
            break;
        case 'A':
        case 'B':
        case 'V':
            vref = args.region(letter);
            flags |= letter == 'A' ? ABOVE : letter == 'B' ? BELOW : V_CENTRE;
            vplace_offset = read_number(s) * vunit;
            break;
        case 'z':
            flags |= SIZED;
            // The second number starts where the first ended: "z+30+1" gives 30 and 1. In "z0+5"
            // the "0" is already skipped, so the width is 5 and the height 0.
            width = read_number(s) * hunit;
            height = read_number(s) * vunit;
            break;
        case 'p':
            origin = args.point(letter);
            origin_set = 1;
            break;
        case 'U': {
            const Align* other = args.align(letter);
            // Affects later numbers only: with a copied hunit of 8, "l+2" gives 2 before this
            // letter and 16 after it.
            hunit = other->hunit;
            vunit = other->vunit;
            break;
        }
        case 'u':
            args.any(letter);
            hunit = vunit = 1;
            break;
        // Also catches a number its letter does not read: "p5" stops at "5", whereas "p0" passes.
        default:
            k_stop(kmsg::align_bad_letter, letter);
        }
    }
    args.check_all_taken();
}
