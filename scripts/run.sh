#!/usr/bin/env bash
# The run command: installs what is missing, builds, and starts Quorl Studio with
# the local deployment and the bundled web application.
#
# With a display it runs until the window is closed (extra arguments go to the
# program, for example --template=/path/to/page.html).
#
# Without a display it runs on a virtual display (Xvfb) with a fresh, private
# profile, waits until the web application has loaded, saves a screenshot of
# the main window, prints the screenshot's path and exits.
#   SCREENSHOT=path   where to save it (default: build/quorl-studio.png)
#   With --template=<page> the picture shows the editor with that page and its
#   preview (README screenshots: docs/screenshots/).
#   RUN_TIMEOUT=secs  how long to wait for the web application (default: 120)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target quorl-studio quorl-window-screenshot
program="$root/$BUILD_DIR/shell/quorl-studio"

if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

screenshot=${SCREENSHOT:-$root/$BUILD_DIR/quorl-studio.png}
timeout_s=${RUN_TIMEOUT:-120}
work=$(mktemp -d /tmp/quorl-run.XXXXXX)
xvfb_pid=""
shell_pid=""
cleanup() {
  if [ -n "$shell_pid" ] && kill -0 "$shell_pid" 2>/dev/null; then
    kill -TERM "$shell_pid" 2>/dev/null || true
    timeout 20 tail --pid="$shell_pid" -f /dev/null 2>/dev/null || kill -KILL "$shell_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A private profile: the run leaves the user's own preferences and folders alone.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
mkdir -p "$XDG_CONFIG_HOME/Vexmoor/Studio" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$TMPDIR" "$HOME/Documents"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# Verbose logging, so the log tells when the web application has loaded.
printf '{ "Settings": { "verbose-logging": { "dword": 1 } } }\n' > "$XDG_CONFIG_HOME/Vexmoor/Studio/preferences.json"
log="$XDG_DATA_HOME/Vexmoor/Quorl Studio/logs/browser.log"

# The virtual display picks a free display number and reports it once it is
# ready to take clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! read -r -t 20 display_number < "$work/display"; then
  echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1
fi
export DISPLAY=":$display_number"

"$program" "$@" >"$work/shell.out" 2>&1 &
shell_pid=$!

# Wait for the web application (the log is UTF-16LE); give up after the timeout
# or when the program ends.
if ! timeout "$timeout_s" python3 "$root/scripts/wait_for_log.py" "$log" "Web application has loaded." "$shell_pid"; then
  echo "The web application did not load within ${timeout_s}s." >&2
  echo "--- program output:" >&2; cat "$work/shell.out" >&2 || true
  if [ -f "$log" ]; then echo "--- $log:" >&2; iconv -f UTF-16LE -t UTF-8 "$log" | tail -n 40 >&2 || true; fi
  exit 1
fi

# A template named on the command line opens once the web application has
# loaded; the picture waits for it and for the preview to paint.
for argument in "$@"; do
  case "$argument" in
    --template=?*)
      timeout "$timeout_s" python3 "$root/scripts/wait_for_log.py" "$log" "Opening template with url=" "$shell_pid" || true
      sleep "${SETTLE_SECONDS:-3}"
      ;;
  esac
done

mkdir -p "$(dirname "$screenshot")"
"$root/$BUILD_DIR/tools/quorl-window-screenshot" "$screenshot"
echo "$screenshot"
