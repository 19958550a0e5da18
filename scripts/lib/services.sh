# Test services: a private X display with a window manager and a D-Bus session, and a private
# PulseAudio server with a virtual speaker and two microphones (the second for the speech tests, so
# they need not wait for the desktop tests). Each is started here and stopped by
# its own pid from stop_services (scripts/test installs the trap).
# shellcheck shell=bash

VANTREL_SERVICE_PIDS=()
VANTREL_SERVICE_DIR=""

start_display() {
  # -displayfd: Xvfb takes the first free display itself and writes its number once it accepts
  # connections, so two test runs started together never share one.
  # -noreset: Xvfb resets when its last client leaves (a probe), and on a loaded machine openbox
  # connecting during that reset fails to open the display at all.
  local number="$VANTREL_SERVICE_DIR/display"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$number" >"$VANTREL_SERVICE_DIR/xvfb.log" 2>&1 &
  VANTREL_SERVICE_PIDS+=($!)
  for _ in $(seq 1 100); do
    [ -s "$number" ] && break
    sleep 0.1
  done
  [ -s "$number" ] || { echo "test: Xvfb did not start" >&2; cat "$VANTREL_SERVICE_DIR/xvfb.log" >&2; return 1; }
  export DISPLAY=":$(tr -d '[:space:]' <"$number")"
  # D-Bus session for AT-SPI and the tray; its address is exported for the tests. Settings written
  # in it stay in it: the accessibility bus's launcher copies its switch into GNOME's settings,
  # which would otherwise outlive the run in the user's own dconf database.
  export GSETTINGS_BACKEND=memory
  local out
  out="$(dbus-launch --sh-syntax)"
  eval "$out"
  VANTREL_SERVICE_PIDS+=("$DBUS_SESSION_BUS_PID")
  # No key bindings: the stock configuration takes Alt+Space (the dictation shortcut) for itself.
  cat >"$VANTREL_SERVICE_DIR/openbox.xml" <<'OB'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <keyboard></keyboard>
</openbox_config>
OB
  openbox --config-file "$VANTREL_SERVICE_DIR/openbox.xml" >"$VANTREL_SERVICE_DIR/openbox.log" 2>&1 &
  VANTREL_SERVICE_PIDS+=($!)
  # Windows mapped before the window manager owns the screen can stay unmapped: wait for it. Without
  # it every desktop test fails on window activation, so say so once here instead.
  for _ in $(seq 1 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "test: openbox did not take the display; its log:" >&2
  cat "$VANTREL_SERVICE_DIR/openbox.log" >&2
  return 1
}

start_audio() {
  export PULSE_RUNTIME_PATH="$VANTREL_SERVICE_DIR/pulse"
  mkdir -p "$PULSE_RUNTIME_PATH" && chmod 700 "$PULSE_RUNTIME_PATH"
  local conf="$VANTREL_SERVICE_DIR/pulse.pa"
  cat >"$conf" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native
load-module module-null-sink sink_name=speakers
load-module module-null-sink sink_name=virtual_mic
load-module module-null-sink sink_name=speech_mic
set-default-sink speakers
set-default-source virtual_mic.monitor
PA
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
  for sink in speakers virtual_mic speech_mic; do
    pacat --playback --latency-msec=20 --device="$sink" --raw --format=s16le --rate=16000 \
      --channels=1 </dev/zero &
    VANTREL_SERVICE_PIDS+=($!)
    pactl suspend-sink "$sink" 1 && pactl suspend-sink "$sink" 0
  done
}

start_services() {
  VANTREL_SERVICE_DIR="$(mktemp -d)"
  chmod 700 "$VANTREL_SERVICE_DIR"
  export XDG_RUNTIME_DIR="$VANTREL_SERVICE_DIR/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  start_display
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
