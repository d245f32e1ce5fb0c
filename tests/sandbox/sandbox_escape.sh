# Run outside any sandbox: a sandboxed command's writes to system paths must
# not reach this machine.
set -eu
sandbox=$1
probe=/etc/vorn.escape-probe.$$
"$sandbox" /bin/sh -c "echo x > $probe; echo x > /usr/lib/vorn.escape-probe.$$; mkfifo /dev/vorn.escape-probe.$$;
  echo x > /.vorn.escape-probe.$$; echo x > /var/lib/vorn.escape-probe.$$; echo x > /usr/share/vorn.escape-probe.$$"
for f in $probe /usr/lib/vorn.escape-probe.$$ /dev/vorn.escape-probe.$$ /.vorn.escape-probe.$$ \
         /var/lib/vorn.escape-probe.$$ /usr/share/vorn.escape-probe.$$; do
  if [ -e "$f" ]; then echo "sandbox leaked $f"; rm -f "$f"; exit 1; fi
done
echo "sandbox kept its writes"
