# Sourced by bench/run and bench/profile: StartXvfb <folder> starts a private X server for the rest of
# the script, DISPLAY naming it, and stops it when the script ends. -displayfd picks a free display,
# -noreset keeps it from resetting (and doubling start-up times) whenever its last client leaves.
StartXvfb()
{
    local out=$1
    Xvfb -displayfd 3 -screen 0 2048x1536x24 -noreset -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
        [ -s "$out/display" ] && break
        kill -0 "$xvfb" 2>/dev/null || { cat "$out/xvfb.log" >&2; exit 1; }
        sleep 0.1
    done
    export DISPLAY=":$(head -n1 "$out/display")"
}
