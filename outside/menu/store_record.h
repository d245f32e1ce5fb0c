// Records stored from the command line, as the dialogs store them, for
// administrators who set up machines by script: a scheduled job (with its
// three jobs, schedule entry, action and crontab line), a backup domain, a
// sequence or a job (one of a scheduled job's three, say), created when
// missing, changed where stored.
#pragma once

#include <string>
#include <vector>

// Stores the record of id (group/name or machine:group/name; the group is
// "schj", "vdomain", "vsequence" or "vjob") with each KEY=VALUE of settings set. In
// a scheduled job a key beginning SCHJ_ is its own, SCHENT_ its schedule
// entry's, any other is set in its three jobs. 0 stored; 1 not stored
// (error says why); 2 a bad id or setting (error says which), nothing
// stored.
int store_record(const std::string& id, const std::vector<std::string>& settings, std::string& error);
