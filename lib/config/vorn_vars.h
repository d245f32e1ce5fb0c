// The configuration variables of one machine: directories of the
// installation, commands and feature switches.
//
// A vorn_vars is the record "machine:defaults/default" (for a user other
// than root "machine:defaults/user_default"). A key's value comes, first
// found: from the record's file; from the machine's base configuration
// /etc/default/vorn.cfg; for a user other than root from the root record;
// from the built-in defaults below (each may use the keys above it). Only
// values of the record's file are ever written back by save().
//
//   VORNDIR "/usr/lib/vorn"       VORNBIN VORNDIR/bin   VORNBINLINK VORNBIN/links
//   VORNHOME VORNDIR              VORNSYS VORNDIR/system VORNCFG VORNDIR/cfg
//   VORNPIPE VORNSYS/pipes        VORNLOCK VORNSYS/locks VORNDBF VORNDIR/database
//   VORNCAT VORNDIR/lists         TMPDIR "/tmp"          VORNTMPL VORNSYS/templates
//   VORNTEXT VORNCFG/text         PINGCMD "ping -c 1" (set as an explicit value)
//
// Objects are shared: get_vorn_vars() hands out the machine's one object
// with one more use; give it back with pconfig::free_pconfig(). Objects
// live to the end of the process. Once the record registry exists (the
// first record or vorn_vars creates it) the command runner takes VORNBIN
// of a machine, PINGCMD, PINGEND and LOCAL_DOM_ONLY from here
// (runner/machine_info.h); for a machine whose object is still being
// built it keeps its built-in answers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/pconfig.h"

class vorn_vars : public pconfig {
public:
    // Answers of the feature switches.
    enum switch_state : int { SWITCH_OFF = 0, SWITCH_ON = 1, SWITCH_OTHER = 2 };

    // machine nullptr: the local host. The object is returned also when the
    // machine's base configuration could not be read; its directory keys
    // are then unset (getters give nullptr: callers must not use them).
    static vorn_vars* get_vorn_vars(const char* machine = nullptr);
    // 1 while the object of the machine is being built (its commands may
    // ask for the machine's variables, which then have no object yet).
    static int is_being_built(const char* machine);

    // The record of id; no host, directories not read.
    explicit vorn_vars(const char* id);
    ~vorn_vars() override;

    // Reads the machine's variables (init_dirs), then sets PINGCMD, the
    // bin-sleep number, the raw list file and the user's configuration
    // file: 0, or 1 when the base configuration cannot be read.
    int init(const char* machine);
    // Once per object: merges the base configuration, for a user other
    // than root the root record, then the built-in defaults, all as default
    // values (never written), and hands the record directories to the
    // registry. 0, or 1 when the base configuration cannot be read.
    int init_dirs();

    // The key's value or nullptr.
    const char* get_vornbin() const { return get_value("VORNBIN"); }
    const char* get_vorndir() const { return get_value("VORNDIR"); }
    const char* get_vorncat() const { return get_value("VORNCAT"); }
    const char* get_vornhome() const { return get_value("VORNHOME"); }
    const char* get_vornsys() const { return get_value("VORNSYS"); }
    const char* get_vorncfg() const { return get_value("VORNCFG"); }
    const char* get_vorndbf() const { return get_value("VORNDBF"); }
    const char* get_vorntmpl() const { return get_value("VORNTMPL"); }
    const char* get_vorntext() const { return get_value("VORNTEXT"); }
    const char* get_vornpipe() const { return get_value("VORNPIPE"); }
    const char* get_vornlock() const { return get_value("VORNLOCK"); }
    const char* get_tmpdir() const { return get_value("TMPDIR"); }
    const char* get_vornbinlink() const { return get_value("VORNBINLINK"); }
    // Value or "".
    const char* get_pingcmd() const;
    const char* get_pingend() const;
    // VORNCFG_OPSYS, or "OpenServer 5" when unset or empty.
    const char* get_cfg_opsys() const;
    const char* get_host() const { return host_.c_str(); }
    // "%s/config/cfg.%s" (VORNHOME, the effective user's login name or
    // "root").
    const char* get_cfg_file() const { return cfg_file_.c_str(); }
    int get_brsleep() const { return brsleep_; }

    // OBDR_SUPPORT, FLOPPY_SUPPORT, CDR_SUPPORT: unset 0; a true boolean
    // word 1; "FALSE", "DISABLE", "NO", "N", "OFF" (any case) or "0" 0; any
    // other word 2, which callers take as on.
    int has_obdr_support() const;
    int has_floppy_support() const;
    int has_cdr_support() const;
    // Floppy, CD or OBDR switch on.
    int has_rescue_support() const;
    // CD or OBDR switch on.
    int has_bootable_support() const;
    int get_preserve_atime() const;
    // LOCAL_DOM_ONLY as a boolean word.
    int get_local_dom_only() const;

    // First tokens of the lines of VORNMENU_RAW_LIST (else "/etc/vorn.raw"),
    // lines that have none or whose token starts with '#' left out; none
    // when the file cannot be opened.
    std::optional<std::vector<std::string>> get_raw_list() const;

    // VORN_RCMD (else "rcmd %s") with the machine shell-quoted in its first
    // "%s" and "none" in a second and third, then a blank and command.
    // Without machine the format is taken unchanged.
    std::string make_rcmd(const char* machine, const std::string& command) const;

    // The switch word of a value (the rules above).
    static int switch_word(const char* value);

private:
    int brsleep_ = 0;
    std::string cfg_file_;
    std::optional<std::string> raw_list_file_;
    int dirs_read_ = 0;
    vorn_vars* next_ = nullptr;
    std::string host_;
};
