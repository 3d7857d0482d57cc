# SPDX-License-Identifier: MIT
# Watching src/ for saves, for tools/run and tools/exercise (sourced, from the checkout's top).

# Starts the watcher: each change under src/, a line each, as the kernel reports it (inotify).
# It watches the checkout's top and src/ below it, and nothing else: a src/ deleted and made
# again is watched again. Once this returns, no save is missed. WATCH_PID is its process, for a
# trap to end.
watch_start() {
    # Every entry of the top but src: "./" then anything that does not read "src" up to its end.
    local others='^\./([^s]|s([^r]|$)|sr([^c]|$)|src[^/])'
    coproc WATCH {
        exec inotifywait -m -r -e close_write,moved_to,moved_from,delete,create \
            --format '%e %w%f' --exclude "$others" . 2>&1
    }
    watch_pid=$WATCH_PID
    local line
    while read -r line <&"${WATCH[0]}" && [ "$line" != "Watches established." ]; do :; done
}

# Waits for the next change to the program's own files and sets the array `changed` to their
# paths in src/ ("src/" itself where it was deleted or made); an editor's backups and swap files
# are not among them. Fails once the watcher has ended.
watch_next() {
    local events path name
    changed=()
    while read -r events path <&"${WATCH[0]}"; do
        # A save is often several events (a new file renamed over the old): take them all.
        while :; do
            name=${path##*/}
            # A directory made or deleted counts too: what was in it may have come or gone
            # without an event of its own.
            if [ "$path" = ./src ]; then
                name=src/
            elif [[ $path != ./src/* || $name == .* ]] ||
                 [[ $events != *ISDIR* && $name != *.cpp && $name != *.h &&
                    $name != CMakeLists.txt ]]; then
                name=
            else
                name=${path#./src/}
            fi
            [ -z "$name" ] || [[ " ${changed[*]} " == *" $name "* ]] || changed+=("$name")
            read -r -t 0.05 events path <&"${WATCH[0]}" || break
        done
        [ ${#changed[@]} -eq 0 ] || return 0
    done
    return 1
}

# Once watch_next has failed: ends the caller. Ctrl+C ends the watcher too, and its end is what
# wakes a read that bash began just after the Ctrl+C came, without running the trap: that is
# the caller's Ctrl+C, status 130. Any other end is a failure, said in words.
watch_ended() {
    local status=0
    wait "$watch_pid" 2>/dev/null || status=$?
    [ "$status" -ne 130 ] || exit 130
    echo "$1: the file watcher (inotifywait) ended; nothing more is watched." >&2
    exit 1
}
