#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# dev/isolated and dev/leftovers, as dev/test uses them, on tiny suites of their own, while
# another process makes and removes files in the real /tmp and keeps one there: what a suite
# makes and removes fails nothing, what it leaves fails the check by name, and the other
# process's files are never named.
#   leftovers_test.sh CHECKOUT WORK
set -euo pipefail
checkout=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$checkout"

# The other process: on each request N, makes and removes N files in the real /tmp, then
# answers; all along it keeps one more there, new since the suites began.
# Opened for reading and writing, a fifo never blocks its opener: an end that is gone shows as
# a reply that does not come in time.
mkfifo "$work/request" "$work/reply"
exec {requests}<>"$work/request" {replies}<>"$work/reply"
kept=/tmp/glut-events-churn-$$-kept
(
    echo "$$" >"$kept"
    while read -r n <&"$requests" && [ "$n" != stop ]; do
        for ((i = 0; i < n; i++)); do
            echo "$i" >"/tmp/glut-events-churn-$$-$i"
            rm "/tmp/glut-events-churn-$$-$i"
        done
        echo done >&"$replies"
    done
    rm -f "$kept"
) &
churner=$!
trap 'echo stop >&"$requests"; wait "$churner"' EXIT

# What a suite runs first: files made and removed in the real /tmp while it runs.
cat >"$work/churn.sh" <<EOF
churn() {
    exec {requests}<>"$work/request" {replies}<>"$work/reply"
    echo "\$1" >&"\$requests"
    read -r -t 60 answer <&"\$replies" && [ "\$answer" = done ] ||
        { echo "no answer from the process in the real /tmp" >&2; exit 1; }
}
churn 200
EOF

# name | what the suite does | dev/isolated's status | what dev/leftovers names ("-": none)
# Cases marked "by name" write to /tmp by name rather than through TMPDIR: they need a private
# /tmp, and are left out where dev/isolated has none.
cases=(
    'tidy|f=$(mktemp); d=$(mktemp -d); touch ~/.x; mkdir -p ~/.cache/a
        rm -r "$f" "$d" ~/.x ~/.cache|0|-'
    'failing|exit 3|3|-'
    'a file in /tmp|touch "${TMPDIR:-/tmp}/left-by-a-test"|0|/tmp/left-by-a-test'
    'a scratch directory|d=$(mktemp -d); mkdir "$d/inner"; echo "${d##*/}" >'"$work"'/scratch|0|/tmp/SCRATCH'
    'a cache in the home|mkdir -p ~/.cache/mesa_shader_cache && touch ~/.cache/mesa_shader_cache/index|0|~/.cache/mesa_shader_cache/index'
    'by name: an X server killed|touch /tmp/.X99-lock /tmp/.X11-unix/X99|0|/tmp/.X11-unix/X99 /tmp/.X99-lock'
    'by name: wine|mkdir /tmp/.wine-0 && touch /tmp/.wine-0/server|0|/tmp/.wine-0'
)

failures=0
private=1
for entry in "${cases[@]}"; do
    IFS='|' read -r name suite want_status want_names <<<"${entry//$'\n'/;}"
    if [[ $name == "by name:"* ]] && [ -z "$private" ]; then
        echo "-- $name: left out, no private /tmp here"
        continue
    fi
    dir=$work/run
    status=0
    dev/isolated "$dir" bash -c ". \"$work/churn.sh\"; $suite" >"$work/isolated.log" 2>&1 || status=$?
    if grep -q 'no private /tmp' "$work/isolated.log"; then
        private=
    fi
    # The check, with the other process at work in the real /tmp.
    check=0
    dev/leftovers "$dir" >"$work/leftovers.log" 2>&1 &
    checker=$!
    echo 200 >&"$requests"
    answer=
    read -r -t 60 answer <&"$replies" || true
    wait "$checker" || check=$?

    names=$(sed 1d "$work/leftovers.log")
    if [ -f "$work/scratch" ]; then
        want_names=${want_names//SCRATCH/$(cat "$work/scratch")}
        rm "$work/scratch"
    fi
    [ "$want_names" = - ] && want_names=
    want_check=$([ -n "$want_names" ] && echo 1 || echo 0)
    problems=()
    [ "$answer" = done ] || problems+=("no answer from the process in the real /tmp")
    [ "$status" = "$want_status" ] || problems+=("dev/isolated ended with $status, not $want_status")
    [ "$check" = "$want_check" ] || problems+=("dev/leftovers ended with $check, not $want_check")
    [ "$names" = "$(tr ' ' '\n' <<<"$want_names")" ] ||
        problems+=("dev/leftovers named \"$names\", not \"$want_names\"")
    # What the suite left stayed out of the real /tmp.
    for left in /tmp/left-by-a-test /tmp/.X99-lock /tmp/.X11-unix/X99 /tmp/.wine-0; do
        [ ! -e "$left" ] || problems+=("$left is in the real /tmp")
    done
    if [ ${#problems[@]} -eq 0 ]; then
        echo "ok $name"
    else
        failures=$((failures + 1))
        echo "FAILED $name:"
        printf '   %s\n' "${problems[@]}"
        sed 's/^/   | /' "$work/isolated.log" "$work/leftovers.log"
    fi
done

# A directory that dev/isolated did not make is not emptied for it.
mkdir -p "$work/foreign"
echo mine >"$work/foreign/file"
status=0
dev/isolated "$work/foreign" true 2>"$work/foreign.log" || status=$?
if [ "$status" = 2 ] && [ -f "$work/foreign/file" ] && grep -q 'not made by' "$work/foreign.log"; then
    echo "ok a directory of other files is refused"
else
    failures=$((failures + 1))
    echo "FAILED a directory of other files: status $status"
    cat "$work/foreign.log"
fi

[ -f "$kept" ] || { echo "the other process's file left the real /tmp"; exit 1; }
[ "$failures" = 0 ]
