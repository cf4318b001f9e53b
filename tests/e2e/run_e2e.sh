#!/usr/bin/env bash
# End-to-end run of the real window under its own Xvfb, driven with xdotool through Qt's own
# dialogs: CSV -> JSON, save (the default suffix added), copy (read back with xclip), and a broken
# JSON file that must end in the warning box "JSON pruefen".
# Usage: run_e2e.sh PATH/TO/ordola
set -uo pipefail

ordola=${1:?usage: run_e2e.sh PATH/TO/ordola}
for tool in Xvfb xdotool xclip cmp; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool fehlt (scripts/install-deps)"; exit 1; }
done

source "$(dirname "$0")/../gui_session.sh"

fail() {
  {
    echo "e2e FEHLER: $*"
    if [ -n "${DISPLAY:-}" ]; then
      echo "Fenster:"
      for w in $(find_windows '.'); do echo "  $(xdotool getwindowname "$w" 2>/dev/null)"; done
    fi
    [ -s "$work/app.log" ] && { echo "Ausgabe des Programms:"; cat "$work/app.log"; }
    [ -s "$work/xvfb.log" ] && { echo "Ausgabe von Xvfb:"; cat "$work/xvfb.log"; }
  } >&2
  exit 1
}

# Visible windows whose title matches `regex`. xdotool gives up with an X error when a window
# vanishes while it looks (a closing popup), so callers poll instead of using --sync.
find_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }

# Waits for a visible window whose title matches `regex` and gives it the input focus.
window() {
  local regex=$1 id
  for _ in $(seq 200); do
    id=$(find_windows "$regex" | head -n1)
    if [ -n "$id" ] && xdotool windowfocus --sync "$id" 2>/dev/null; then
      sleep 0.3
      return 0
    fi
    sleep 0.1
  done
  fail "kein Fenster '$regex'"
}

# Waits until no visible window matches `regex` any more (twice in a row, so that an aborted look
# does not count).
gone() {
  local regex=$1 empty=0
  for _ in $(seq 200); do
    if [ -z "$(find_windows "$regex")" ]; then
      empty=$((empty + 1))
      [ "$empty" -ge 2 ] && return 0
    else
      empty=0
    fi
    sleep 0.1
  done
  fail "Fenster '$regex' bleibt offen"
}

# Types a full path into the file dialog that has the focus and confirms it.
choose() {
  local regex=$1 path=$2
  window "$regex"
  xdotool type --delay 15 "$path"
  xdotool key Return
  gone "$regex"
}

start_xvfb || fail "Xvfb startet nicht: $(cat "$work/xvfb.log")"
DISPLAY=$xvfb_display
export DISPLAY
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "keine Verbindung zu Xvfb $DISPLAY: $(cat "$work/xvfb.log")"

# A fresh home so that the file dialogs' history does not carry over between runs.
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
printf 'Name;Ort;Betrag\r\nM\xc3\xbcller;K\xc3\xb6ln;"1,50"\r\nWei\xc3\x9f;"Berlin; Mitte";2\r\n' >"$work/eingabe.csv"
printf '[{"Name": "M\xc3\xbcller",}]' >"$work/kaputt.json"
printf '[\n  {\n    "Name": "M\xc3\xbcller",\n    "Ort": "K\xc3\xb6ln",\n    "Betrag": "1,50"\n  },\n  {\n    "Name": "Wei\xc3\x9f",\n    "Ort": "Berlin; Mitte",\n    "Betrag": "2"\n  }\n]' >"$work/erwartet.json"

HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
  "$ordola" >"$work/app.log" 2>&1 &
app_pid=$!

# At start the focus is on "CSV -> JSON"; the tab order is CSV -> JSON, JSON -> CSV, Trenner,
# Ergebnis speichern, Kopieren. When the window gets the focus back after a dialog, its focus is on
# the button that opened the dialog.
window '^Ordola 1\.1\.1'
xdotool key space
choose 'ffnen$' "$work/eingabe.csv"

window '^Ordola 1\.1\.1'
xdotool key Tab Tab Tab space
choose '^Speichern unter$' "$work/ergebnis"
window '^Gespeichert$'
xdotool key Return
gone '^Gespeichert$'
[ -f "$work/ergebnis.json" ] || fail "ergebnis.json fehlt (Endung nicht ergaenzt?)"
cmp "$work/erwartet.json" "$work/ergebnis.json" || fail "gespeicherte Datei weicht ab"

window '^Ordola 1\.1\.1'
xdotool key Tab space
window '^Kopiert$'
xdotool key Return
gone '^Kopiert$'
xclip -o -selection clipboard >"$work/zwischenablage.json" || fail "Zwischenablage nicht lesbar"
cmp "$work/erwartet.json" "$work/zwischenablage.json" || fail "Zwischenablage weicht ab"

window '^Ordola 1\.1\.1'
xdotool key shift+Tab shift+Tab shift+Tab space
choose 'ffnen$' "$work/kaputt.json"
window '^JSON pruefen$'
xdotool key Return
gone '^JSON pruefen$'

kill -0 "$app_pid" 2>/dev/null || fail "das Programm ist beendet"
# A development run creates no per-user folder, and nothing else may land in the home folder either
# (Qt's file dialog keeps its history with the program's own data).
written=$(find "$work/home" -mindepth 1)
[ -z "$written" ] || fail "im Home-Ordner angelegt: $written"
echo "e2e: alle Schritte bestanden"
