#!/bin/sh
# Runs a command against a Secret Service of its own: a fresh home, a private D-Bus session and
# an unlocked, empty keyring, all gone when the command ends. Tests that store keys run only
# under it (QIV_TEST_PRIVATE_KEYRING), so they never see the user's own keyring. Without
# dbus-run-session or gnome-keyring-daemon (scripts/setup installs both) it fails.
set -eu

for program in dbus-run-session gnome-keyring-daemon; do
    command -v "$program" >/dev/null 2>&1 || { echo "error: $program is not installed (scripts/setup installs it)" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qiv-keyring-XXXXXX")
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$scratch/home" "$scratch/runtime" "$scratch/tmp"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp" QIV_TEST_PRIVATE_KEYRING=1
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME

# The keyring daemon writes its keyrings folder in the scratch home whenever it likes, and would
# leave with the session bus only a moment after it: it is ended and waited for here, so that the
# scratch folder is removed after it and never while it writes there.
dbus-run-session -- sh -c '
    echo "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 ||
        { echo "error: the keyring daemon did not start" >&2; exit 1; }
    # It claims its name on the bus a moment after it returns, and the bus knows its id; a tenth of
    # a second at a time, five seconds at most.
    daemon=""
    for _ in $(seq 50); do
        daemon=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
            awk "{ print \$2 }")
        [ -n "$daemon" ] && break
        sleep 0.1
    done
    status=0
    "$@" || status=$?
    # Its keyrings go with the scratch folder, so it need not take the seconds of its orderly end.
    if [ -n "$daemon" ] && kill -KILL "$daemon" 2>/dev/null; then
        # Gone, or a zombie that writes nothing more while it waits to be reaped.
        for _ in $(seq 50); do
            state=$(cut -d " " -f 3 "/proc/$daemon/stat" 2>/dev/null) || break
            [ "$state" = Z ] && break
            sleep 0.1
        done
    fi
    exit $status
' with-secret-service "$@"
