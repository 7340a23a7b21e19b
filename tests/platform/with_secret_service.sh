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

# The keyring daemon leaves with the session bus.
dbus-run-session -- sh -c '
    echo "" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 ||
        { echo "error: the keyring daemon did not start" >&2; exit 1; }
    exec "$@"
' with-secret-service "$@"
