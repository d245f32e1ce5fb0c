/*
 * Holds texts in a vector of optional slots, so emptying one leaves the others at their slot
 * numbers. get() and get_index() count filled slots only, while store(), get_slot() and set_slot()
 * take raw slot numbers. add() picks a free slot and leaves the form of the text to the subclass's
 * store(). The count and the last position found are cached, so whatever changes which slots are
 * filled must reset both.
 */
#include "names/stringlist.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "base/base.h"

stringlist::stringlist() : slots_(2) {}
stringlist::~stringlist() = default;

void stringlist::reset_caches() {
    count_cache_ = -1;
    last_index_ = -1;
    last_slot_ = -1;
}

int stringlist::count() {
    if (count_cache_ < 0)
        count_cache_ = int(std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return s.has_value(); }));
    return count_cache_;
}

const char* stringlist::get(int n) {
    if (n < 0)
        return nullptr;
    int index = 0, slot = 0;
    // Resumes at the last hit when n is not before it. With slots "a", empty, "b", get(0)
    // remembers index 0 at slot 0; get(1) then counts past "a", skips the gap and stops at slot 2.
    if (last_index_ >= 0 && n >= last_index_) {
        index = last_index_;
        slot = last_slot_;
    } else {
        while (slot < int(slots_.size()) && !slots_[size_t(slot)])
            slot++;
    }
    while (slot < int(slots_.size())) {
        if (slots_[size_t(slot)]) {
            if (index == n) {
                last_index_ = n;
                last_slot_ = slot;
                return slots_[size_t(slot)]->c_str();
            }
            index++;
        }
        slot++;
    }
    return nullptr;
}

int stringlist::get_index(int n) {
    // The call also matters for its side effect: a hit leaves the slot number in last_slot_.
    if (!get(n)) {
        fputs("stringlist::get_index: ixerr: string missing\n", stderr);
        exit(IXERR_EXIT);
    }
    return last_slot_;
}

int stringlist::get_free_slot() {
    reset_caches();
    for (size_t i = 0; i < slots_.size(); i++)
        if (!slots_[i])
            return int(i);
    // Two full slots become four and slot 2 is returned. The slot is not reserved, so a second
    // call before a store returns the same one.
    slots_.resize(slots_.size() + 2);
    return int(slots_.size()) - 2;
}

int stringlist::add(const char* text) { return store(get_free_slot(), text); }

const char* stringlist::get_slot(int i) const {
    return i >= 0 && size_t(i) < slots_.size() && slots_[size_t(i)] ? slots_[size_t(i)]->c_str() : nullptr;
}

void stringlist::set_slot(int i, const char* text) {
    if (i < 0)
        return;
    if (size_t(i) >= slots_.size())
        slots_.resize(size_t(i) + 1);
    // Replacing one text by another keeps the caches valid, since the pattern of filled slots
    // stays the same.
    if (slots_[size_t(i)].has_value() != (text != nullptr))
        reset_caches();
    if (text)
        slots_[size_t(i)] = std::string(text);
    else
        slots_[size_t(i)].reset();
}

void stringlist::clear() {
    slots_.assign(2, std::nullopt);
    reset_caches();
}

void stringlist::copy_to(stringlist& target) const {
    for (const auto& s : slots_)
        if (s)
            target.add(s->c_str());
}

void stringlist::sort() {
    std::vector<std::string> texts;
    for (auto& s : slots_)
        if (s)
            texts.push_back(std::move(*s));
    std::sort(texts.begin(), texts.end());
    const size_t n = std::max(slots_.size(), size_t(2));
    // Moving a text out leaves its optional engaged, so the old slots must be emptied before the
    // sorted texts go in from the front.
    slots_.assign(n, std::nullopt);
    for (size_t i = 0; i < texts.size(); i++)
        slots_[i] = std::move(texts[i]);
    reset_caches();
}

void stringlist::add_words(const char* text) {
    std::string word;
    for (const char* p = text; p && *p; p++) {
        if (*p == '\\' && p[1]) {
            word.push_back(*++p);
        } else if (std::isspace(static_cast<unsigned char>(*p))) {
            if (!word.empty())
                add(word.c_str());
            word.clear();
        } else if (*p != '\\') {
            word.push_back(*p);
        }
    }
    if (!word.empty())
        add(word.c_str());
}

int verbatim_stringlist::store(int slot, const char* text) {
    set_slot(slot, text);
    return 0;
}
