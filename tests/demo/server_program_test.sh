#!/usr/bin/env bash
# lmv_demo_server as scripts/run_wizard.sh runs it: started on a free port read
# from its output, serving the description (in German to the wizard in German)
# and a package file, and ending with status 0 on SIGTERM.
#   server_program_test.sh SERVER_PROGRAM MAKE_CATALOGUE_SCRIPT
set -euo pipefail
server=$1
generator=$2

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$generator" --small "$work/catalogue"
mkfifo "$work/out"
"$server" "$work/catalogue" 0 > "$work/out" &
pid=$!
exec 3< "$work/out"
read -r -t 10 word port <&3 || { echo "FAIL: no port line"; exit 1; }
[ "$word" = port ] && [ "$port" -gt 0 ] || { echo "FAIL: unexpected line: $word $port"; exit 1; }

fetch() { python3 -c 'import sys, urllib.request; sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1], timeout=10).read())' "$1"; }
fetch "http://127.0.0.1:$port/packages/?platform=wince&brand=1" > "$work/updates.xml"
grep -q "<url>http://127.0.0.1:$port/files/lumavika/Lumavika.exe</url>" "$work/updates.xml" \
  || { echo "FAIL: the description does not name the server's own address"; exit 1; }
fetch "http://127.0.0.1:$port/packages/?platform=wince&brand=1&lang=1031" > "$work/updates-de.xml"
grep -q "<display-name xml:lang=\"de\">Tschechien</display-name>" "$work/updates-de.xml" \
  || { echo "FAIL: the description for lang=1031 is not the German one"; exit 1; }
fetch "http://127.0.0.1:$port/files/lumavika/Lumavika.exe" > "$work/app"
cmp -s "$work/app" "$work/catalogue/files/lumavika/Lumavika.exe" || { echo "FAIL: package file differs"; exit 1; }

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || { echo "FAIL: exit status $status after SIGTERM"; exit 1; }
echo "ok"
