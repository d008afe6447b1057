# Sourced by the scripts that run Windows programs under Wine: a fresh prefix, home and
# temporary folder of this run's own (the wineserver leaves its socket under TMPDIR), no proxy, a
# wineserver of our own, and all of it gone when the script ends, its exit code kept.
# Usage: source private-prefix.sh NAME; $wine_work is the run's folder, and the pids put into
# wine_cleanup_pids are stopped at the end too.
wine_work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
export WINEPREFIX="$wine_work/prefix" HOME="$wine_work/home" TMPDIR="$wine_work/tmp"
export XDG_RUNTIME_DIR="$wine_work/run"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY no_proxy NO_PROXY all_proxy ALL_PROXY
# The prefix must exist before the server starts, or the server quits at once.
mkdir -p "$WINEPREFIX" "$HOME" "$TMPDIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

wine_cleanup_pids=()
wine_private_prefix_finish() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  local pid
  for pid in "${wine_cleanup_pids[@]}"; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$wine_work"
}
trap wine_private_prefix_finish EXIT

# A wineserver of our own, so that no other run's server holds our pipes.
wineserver -f -p >/dev/null 2>&1 &
