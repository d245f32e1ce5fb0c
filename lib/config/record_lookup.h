// Finding the one shared object of a record of a given class.
//
// The record classes of the job model (domains, sequences, jobs, notifiers,
// ...) hand out the object the registry has loaded for an id and make a new
// object only when there is none, so that one record is never stood for by
// two objects.
#pragma once

#include "base/base.h"
#include "config/pcid_mgr.h"
#include "config/pconfig.h"

// The loaded object listed under id, with one more use; nullptr for no id
// or when the registry holds no object of it. An object of that id loaded
// as another class is an internal error (exit 44, named after where): a
// second object for the record would be a duplicate load.
template <class T>
T* find_loaded_record(const char* id, const char* where)
{
    if (id == nullptr || *id == '\0')
        return nullptr;
    pconfig* loaded = the_pcid_mgr().get_pconfig(id);
    if (loaded == nullptr)
        return nullptr;
    if (T* typed = dynamic_cast<T*>(loaded))
        return typed;
    pconfig::free_pconfig(loaded);
    ixerr(where, "record already loaded as another kind");
}

// Holders of shared records: held takes record, which comes with a use of
// its own (from a lookup), and the use of what it held before is given
// back.
template <class T>
void take_record(T*& held, T* record)
{
    if (held != nullptr)
        pconfig::free_pconfig(held);
    held = record;
}

// The same for a record the caller keeps its use of: held takes one more.
template <class T>
void hold_record(T*& held, T* record)
{
    if (record != nullptr)
        record->add_use();
    take_record(held, record);
}

// The get_<record> lookup of a record class: nullptr or "" gives a new
// unnamed record; else the id is completed with expand_id (default group)
// and the loaded object of it is handed out with one more use, or a new
// object is made for it (T(const char* id)).
template <class T>
T* get_shared_record(const char* id, const char* group, const char* where)
{
    if (id == nullptr || *id == '\0')
        return new T(nullptr);
    const std::string full = pconfig::expand_id(id, group);
    if (T* loaded = find_loaded_record<T>(full.c_str(), where))
        return loaded;
    return new T(full.c_str());
}
