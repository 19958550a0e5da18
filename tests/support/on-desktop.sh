#!/usr/bin/env bash
# Every test program starts through this. A test that needs a desktop of its own (display, session
# bus, microphone) is given one by ctest (CTEST_RESOURCE_GROUP_0_DESKTOPS="id:<n>,slots:1", from
# the desktops scripts/lib/services.sh started) and runs with that desktop's variables. Run by a
# ctest that hands out no desktops, such a test waits for desktop 0 to be free instead.
set -euo pipefail
if [ "${VANTREL_NEEDS_DESKTOP:-0}" = 1 ] && [ -n "${VANTREL_DESKTOPS:-}" ]; then
  allocation="${CTEST_RESOURCE_GROUP_0_DESKTOPS:-}"
  if [ -n "$allocation" ]; then
    id="${allocation#id:}"
    id="${id%%,*}"
    set -a
    # shellcheck source=/dev/null
    . "$VANTREL_DESKTOPS/$id.env"
    set +a
  else
    exec flock "$VANTREL_DESKTOPS/0.lock" "$@"
  fi
fi
exec "$@"
