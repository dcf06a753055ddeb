#!/usr/bin/env bash
# Checks the bridge's service template offline (no systemd needs to run):
# systemd's own exposure rating must stay under 2.5, and a bridge that ends
# with exit 2 (a bad option, which no restart mends) must not be restarted.
#   packaging/check-bridge-unit.sh UNIT_FILE
set -euo pipefail
unit="$1"
limit=2.5

# An instance of the template, as `systemctl enable rq30-bridge@line1` makes.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$unit" "$dir/rq30-bridge@.service"
cd "$dir"

rating=$(systemd-analyze security --offline=true --no-pager rq30-bridge@line1.service 2>&1 |
  sed -n 's/.*Overall exposure level for rq30-bridge@line1.service: \([0-9.]*\).*/\1/p')
if [ -z "$rating" ]; then
  echo "systemd-analyze gave no rating for $unit" >&2
  systemd-analyze security --offline=true --no-pager rq30-bridge@line1.service >&2 || true
  exit 1
fi
if ! awk -v r="$rating" -v l="$limit" 'BEGIN { exit !(r < l) }'; then
  echo "$unit: exposure $rating, not under $limit" >&2
  exit 1
fi
echo "$unit: exposure $rating (under $limit)"

# Restarted on failure, except after exit 2.
value() { sed -n "s/^$1=//p" rq30-bridge@.service | tail -n 1; }
restart=$(value Restart)
prevent=$(value RestartPreventExitStatus)
case "$restart" in on-failure | on-abnormal | no) ;; *)
  echo "$unit: Restart=$restart restarts even after exit 2" >&2
  exit 1
  ;;
esac
if [ "$restart" = on-failure ] && ! [[ " $prevent " == *" 2 "* ]]; then
  echo "$unit: Restart=on-failure without RestartPreventExitStatus=2" >&2
  exit 1
fi
echo "$unit: not restarted after exit 2"
