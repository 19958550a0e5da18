# Test services: private desktops (an X display with a window manager and a D-Bus session each) and
# a private PulseAudio server with a virtual speaker and a microphone per desktop, plus one for the
# speech tests. Desktop tests need a desktop to themselves (the dictation shortcut is a global grab,
# focus is the display's, the microphone hears every player); with two, two of them run at once.
# ctest hands the desktops out from $VANTREL_DESKTOPS/resources.json. Each service is started here
# and stopped by its own pid from stop_services (scripts/test installs the trap).
# shellcheck shell=bash

VANTREL_SERVICE_PIDS=()
VANTREL_SERVICE_DIR=""
VANTREL_DESKTOP_COUNT="${VANTREL_DESKTOP_COUNT:-2}"

# The null sink desktop <n>'s tests speak into; its monitor is that desktop's default input.
desktop_microphone() {
  if [ "$1" = 0 ]; then echo virtual_mic; else echo "virtual_mic_$1"; fi
}

# start_desktop <n>: a display with a window manager and a D-Bus session of its own. Desktop 0 is
# also this shell's (DISPLAY, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR are exported); every desktop
# writes its variables to $VANTREL_DESKTOPS/<n>.env, which tests/support/on-desktop.sh loads for
# the test ctest gave that desktop.
start_desktop() {
  local n="$1"
  local dir="$VANTREL_SERVICE_DIR/desktop-$n"
  mkdir -p "$dir/runtime" && chmod 700 "$dir/runtime"
  # -displayfd: Xvfb takes the first free display itself and writes its number once it accepts
  # connections, so two test runs started together never share one.
  # -noreset: Xvfb resets when its last client leaves (a probe), and on a loaded machine openbox
  # connecting during that reset fails to open the display at all.
  local number="$dir/display"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$number" >"$dir/xvfb.log" 2>&1 &
  VANTREL_SERVICE_PIDS+=($!)
  for _ in $(seq 1 100); do
    [ -s "$number" ] && break
    sleep 0.1
  done
  [ -s "$number" ] || { echo "test: Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; return 1; }
  local display
  display=":$(tr -d '[:space:]' <"$number")"
  # D-Bus session for AT-SPI and the tray. The accessibility bus is started from it and takes its
  # display and runtime folder, so each desktop's bus is launched with its own.
  local out address pid
  out="$(env -u DBUS_SESSION_BUS_ADDRESS DISPLAY="$display" XDG_RUNTIME_DIR="$dir/runtime" dbus-launch)"
  address="$(sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p' <<<"$out")"
  pid="$(sed -n 's/^DBUS_SESSION_BUS_PID=//p' <<<"$out")"
  if [ -z "$address" ] || [ -z "$pid" ]; then
    echo "test: dbus-launch gave no session bus" >&2
    return 1
  fi
  VANTREL_SERVICE_PIDS+=("$pid")
  # No key bindings: the stock configuration takes Alt+Space (the dictation shortcut) for itself.
  cat >"$dir/openbox.xml" <<'OB'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <keyboard></keyboard>
</openbox_config>
OB
  DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS="$address" XDG_RUNTIME_DIR="$dir/runtime" \
    openbox --config-file "$dir/openbox.xml" >"$dir/openbox.log" 2>&1 &
  VANTREL_SERVICE_PIDS+=($!)
  local microphone
  microphone="$(desktop_microphone "$n")"
  cat >"$VANTREL_DESKTOPS/$n.env" <<ENV
DISPLAY=$display
DBUS_SESSION_BUS_ADDRESS=$address
XDG_RUNTIME_DIR=$dir/runtime
PULSE_SOURCE=$microphone.monitor
VANTREL_TEST_MICROPHONE_SINK=$microphone
ENV
  if [ "$n" = 0 ]; then
    export DISPLAY="$display" DBUS_SESSION_BUS_ADDRESS="$address" DBUS_SESSION_BUS_PID="$pid"
    export XDG_RUNTIME_DIR="$dir/runtime"
  fi
  # Windows mapped before the window manager owns the screen can stay unmapped: wait for it. Without
  # it every desktop test fails on window activation, so say so once here instead.
  for _ in $(seq 1 300); do
    DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "test: openbox did not take display $display; its log:" >&2
  cat "$dir/openbox.log" >&2
  return 1
}

start_audio() {
  export PULSE_RUNTIME_PATH="$VANTREL_SERVICE_DIR/pulse"
  mkdir -p "$PULSE_RUNTIME_PATH" && chmod 700 "$PULSE_RUNTIME_PATH"
  local conf="$VANTREL_SERVICE_DIR/pulse.pa"
  cat >"$conf" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native
load-module module-null-sink sink_name=speakers
load-module module-null-sink sink_name=speech_mic
set-default-sink speakers
PA
  local n microphone sinks=(speakers speech_mic)
  for ((n = 0; n < VANTREL_DESKTOP_COUNT; n++)); do
    microphone="$(desktop_microphone "$n")"
    echo "load-module module-null-sink sink_name=$microphone" >>"$conf"
    sinks+=("$microphone")
  done
  echo "set-default-source $(desktop_microphone 0).monitor" >>"$conf"
  pulseaudio -n -F "$conf" --daemonize=no --exit-idle-time=-1 --system=false \
    --disallow-exit --log-target=file:"$VANTREL_SERVICE_DIR/pulse.log" &
  VANTREL_SERVICE_PIDS+=($!)
  export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl info >/dev/null 2>&1 || { echo "test: PulseAudio did not start" >&2; return 1; }
  # Idle null sinks tick in 2 s blocks; a silent stream into each keeps them at low latency.
  local sink
  for sink in "${sinks[@]}"; do
    pacat --playback --latency-msec=20 --device="$sink" --raw --format=s16le --rate=16000 \
      --channels=1 </dev/zero &
    VANTREL_SERVICE_PIDS+=($!)
    pactl suspend-sink "$sink" 1 && pactl suspend-sink "$sink" 0
  done
}

start_services() {
  VANTREL_SERVICE_DIR="$(mktemp -d)"
  chmod 700 "$VANTREL_SERVICE_DIR"
  export VANTREL_DESKTOPS="$VANTREL_SERVICE_DIR/desktops"
  mkdir -p "$VANTREL_DESKTOPS"
  # Settings written in a test session stay in it: the accessibility bus's launcher copies its
  # switch into GNOME's settings, which would otherwise outlive the run in the user's dconf database.
  export GSETTINGS_BACKEND=memory
  local n slots=()
  for ((n = 0; n < VANTREL_DESKTOP_COUNT; n++)); do
    start_desktop "$n"
    slots+=("{\"id\": \"$n\", \"slots\": 1}")
  done
  (IFS=,; echo "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"desktops\": [${slots[*]}]}]}") \
    >"$VANTREL_DESKTOPS/resources.json"
  start_audio
}

stop_services() {
  local i
  for ((i = ${#VANTREL_SERVICE_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${VANTREL_SERVICE_PIDS[$i]}" 2>/dev/null || true
  done
  for pid in "${VANTREL_SERVICE_PIDS[@]+"${VANTREL_SERVICE_PIDS[@]}"}"; do
    wait "$pid" 2>/dev/null || true
  done
  VANTREL_SERVICE_PIDS=()
  if [ -n "$VANTREL_SERVICE_DIR" ]; then rm -rf "$VANTREL_SERVICE_DIR"; fi
  VANTREL_SERVICE_DIR=""
}
