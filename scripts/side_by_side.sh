# shellcheck shell=bash
# Sourced by the scripts that run many programs: side_by_side COMMAND ITEM...
# runs "COMMAND ITEM" for every item in the background, as many at once as
# there are cores, and returns non-zero when any of them failed.
side_by_side() {
  local command=$1 item status=0 running=0 parallel
  shift
  parallel=$(nproc)
  for item in "$@"; do
    if [ "$running" -ge "$parallel" ]; then
      wait -n || status=1
      running=$((running - 1))
    fi
    "$command" "$item" &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
  done
  return $status
}
