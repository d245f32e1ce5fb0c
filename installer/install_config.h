// The installer's configuration operations: the fully qualified host name,
// the default printer and e-mail notifiers and the remote transport.
#pragma once

#include "installer.h"

// Host name step: 400 done, 0 skipped (very terse), else the page's result.
// A terse run without a usable name ends the process with status 1.
int set_host_name(install_state& state);
// "defaults/printer" and "defaults/email" when not stored yet. 0.
int configure_default_notifiers(install_state& state);
// The mail programs of "defaults/email" and of every stored notifier of
// this machine filled in.
void update_default_notifiers(install_state& state);
class notifier;
void set_mail_notifier_program(notifier& n);
// Links <VORNBINLINK>/rcmd to the remote shell, ssh or /bin/false and
// stores USING_SSH.
void select_remote_transport(install_state& state);
// The default backup resource and changer chosen on three pages (an
// information page, the resource setup list of this machine preset with
// the device-selection file's resource, a Save page), then, for a drive in
// a changer, whether that changer is the default too; Exit on any page
// writes nothing, sets abort and exit status 11. Saving writes the
// device-selection file and, for root, cfg.cron, and shows the chosen
// drive's TapeAlert messages. The interactive autodetection step runs it
// when the scan found devices. The last page's result.
int select_default_device(install_state& state);
// The scheduled job "volution_job", when not stored yet.
void create_volution_job(install_state& state);
// Writes /usr/lib/vorn/bin/vorn.vms from its template, with the mail
// server's tools when its special backups are enabled, and stores
// ENABLE_VMS. 400 done; 402 failed or cancelled (abort set).
int setup_mail_server_backup(install_state& state);
