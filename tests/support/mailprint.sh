#!/bin/bash
# mailprint.sh: real mail and print delivery inside a test sandbox.
#
#   mailprint.sh mail [MAILBOX...]
#       Local mail through exim4 to this host: mail for each MAILBOX (root
#       when none is named) is delivered into /var/mail/MAILBOX (mbox); mail
#       for any other local part is refused. No daemon is needed: mail(1)
#       hands each message to exim, which delivers it at once in a process
#       of its own.
#   mailprint.sh printer QUEUE DIR
#       Adds the raw queue QUEUE, made the default, whose backend stores
#       every job it prints as DIR/job-<id> (complete files only: written
#       aside, then renamed); the first call starts cupsd, which lives until
#       the sandbox ends.
#
# Only the sandbox's private /etc, /usr/lib, /var/spool, /var/mail and /run
# are touched.
set -eu

mail_setup() {
  local host box
  host=$(hostname)
  mkdir -p /var/spool/exim4/log
  chown Debian-exim:Debian-exim /var/spool/exim4/log
  [[ $# -gt 0 ]] || set -- root
  # exim locks a mailbox with a file beside it, as group mail.
  chgrp mail /var/mail && chmod 2775 /var/mail
  for box in "$@"; do
    [[ $box =~ ^[A-Za-z0-9][A-Za-z0-9_.+-]*$ ]] || { echo "mailprint.sh: bad mailbox '$box'" >&2; exit 2; }
    [[ -e /var/mail/$box ]] || install -m 0660 -o Debian-exim -g mail /dev/null "/var/mail/$box"
  done
  cat > /etc/exim4/exim4.conf <<CONF
primary_hostname = $host
qualify_domain = $host
domainlist local_domains = @ : localhost : $host
log_file_path = /var/spool/exim4/log/%slog
spool_directory = /var/spool/exim4
exim_user = Debian-exim
exim_group = Debian-exim
acl_not_smtp = acl_local
host_lookup =
rfc1413_hosts =
keep_environment =

begin acl
acl_local:
  accept

begin routers
local_mailbox:
  driver = accept
  domains = +local_domains
  # Only the mailboxes made above; the file name comes from the lookup.
  local_parts = dsearch,filter=file;/var/mail
  transport = mailbox

begin transports
mailbox:
  driver = appendfile
  file = /var/mail/\$local_part_data
  user = Debian-exim
  group = mail
  mode = 0660
  delivery_date_add
  envelope_to_add
  return_path_add

begin retry
*   *   F,1m,1m
CONF
  chmod 0644 /etc/exim4/exim4.conf
  exim4 -bV >/dev/null
}

start_cupsd() {
  cat > /etc/cups/cups-files.conf <<CONF
SystemGroup root
ServerRoot /etc/cups
RequestRoot /var/spool/cups
TempDir /var/spool/cups/tmp
CacheDir /run/cups/cache
StateDir /run/cups/state
AccessLog /run/cups/access_log
ErrorLog /run/cups/error_log
PageLog /run/cups/page_log
Sandboxing Relaxed
CONF
  cat > /etc/cups/cupsd.conf <<CONF
LogLevel warn
Listen /run/cups/cups.sock
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
  rm -f /etc/cups/printers.conf /etc/cups/client.conf
  /usr/sbin/cupsd -f -c /etc/cups/cupsd.conf -s /etc/cups/cups-files.conf </dev/null >/dev/null 2>&1 &
  local i
  for i in $(seq 1 300); do
    lpstat -r 2>/dev/null | grep -q 'is running' && break
    sleep 0.2
  done
  lpstat -r | grep -q 'is running' || { echo "mailprint.sh: cupsd did not start" >&2; cat /run/cups/error_log >&2 || true; exit 1; }
}

printer_setup() {
  local queue=$1 dir=$2
  mkdir -p "$dir" /run/cups/cache /run/cups/state /var/spool/cups/tmp /etc/cups/ppd
  cat > /usr/lib/cups/backend/vornfile <<'BACKEND'
#!/bin/sh
# Stores each job in the directory of its device URI (vornfile:DIR).
if [ $# -eq 0 ]; then
  echo 'direct vornfile "Unknown" "Vornsafe test printer"'
  exit 0
fi
dir=${DEVICE_URI#vornfile:}
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$dir/.job-$1" && mv "$dir/.job-$1" "$dir/job-$1"
BACKEND
  # Mode 0700: cupsd runs the backend as root, which may write anywhere.
  chmod 0700 /usr/lib/cups/backend/vornfile
  # One cupsd serves every queue of the sandbox.
  if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
    start_cupsd
  fi
  lpadmin -p "$queue" -E -v "vornfile:$dir" -m raw 2>/dev/null
  lpadmin -d "$queue"
  cupsenable "$queue"
  cupsaccept "$queue"
}

case ${1-} in
  mail) shift; mail_setup "$@" ;;
  printer) [[ $# -eq 3 ]] || { echo "usage: $0 printer QUEUE DIR" >&2; exit 2; }; printer_setup "$2" "$3" ;;
  *) echo "usage: $0 mail [MAILBOX...] | printer QUEUE DIR" >&2; exit 2 ;;
esac
