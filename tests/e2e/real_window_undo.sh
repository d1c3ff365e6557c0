#!/usr/bin/env bash
# Drives the installed program in a real X server as a new user would, on the
# road where it must not do what it was not asked: the archive box is left at
# its start text, both boxes ticked, and a page selected with the keyboard.
# Nothing may move until the program has asked for the archive and the folder
# browser has chosen it; then that page is filed, a batch files the rest but
# leaves the page whose number the archive already holds under its saved
# name, and two presses of Ctrl+Z put the batch and the page back, every file
# byte for byte where it was.
# Usage: real_window_undo.sh BUILD_DIR
set -euo pipefail

build=$1
skip=77
timeout_seconds=30

for tool in Xvfb xdotool iconv md5sum; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (Debian packages xvfb, xdotool)"
        exit "$skip"
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/real-window-undo-XXXXXX")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
save_the_pages
# The archive already holds another page under the second page's number.
printf 'another page\r\n' >"$archive/102.htm"
(cd "$archive" && md5sum -- *) >"$work/archive-before.md5"

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
start_x_server
start_window_manager || {
    echo "SKIP: the dialogs need a window manager (Debian packages openbox, x11-utils)"
    exit "$skip"
}

export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
export QT_NO_XDG_DESKTOP_PORTAL=1
# The home folder is the archive box's start text: one of the test's own, so
# that nothing could land in the real one.
mkdir -p "$work/home"
HOME="$work/home" LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 QT_QPA_PLATFORM=xcb \
    "$work/prefix/bin/veltrani-pages" >>"$work/program.log" 2>&1 &
program=$!
pids+=("$program")
window=$(timeout "$timeout_seconds" xdotool search --sync --onlyvisible --pid "$program" \
    --name 'Утилита' | head -1) || true
[ -n "$window" ] || fail "the window did not open"
timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$window")" # WIDTH, HEIGHT

key() { xdotool key --clearmodifiers --delay 40 "$@"; }
typed() { xdotool type --clearmodifiers --delay 10 -- "$1"; }
replace_text() {
    key ctrl+a
    typed "$1"
}
focus_file_list() {
    xdotool mousemove --window "$window" $((WIDTH / 10)) $((HEIGHT * 11 / 20)) click 1
}
# Waits for a window of the program whose title matches; sets dialog.
wait_for_dialog() {
    local title=$1
    dialog=
    local deadline=$((SECONDS + timeout_seconds))
    while [ -z "$dialog" ] && [ "$SECONDS" -lt "$deadline" ]; do
        dialog=$(xdotool search --onlyvisible --pid "$program" --name "$title" |
            grep -vx "$window" | head -1) || true
        sleep 0.1
    done
    [ -n "$dialog" ] || fail "no window \"$title\" showed"
    timeout 5 xdotool windowfocus --sync "$dialog" 2>/dev/null || true
}
sums_match() { # a list of sums made in a folder, and that folder
    (cd "$2" && md5sum --quiet -c "$1") >/dev/null 2>&1
}

# Tab order from the list: Button2, PlanButton, RenameCheckBox,
# DirectoryEdit2 (box, button), CheckBox1, NewestCheckBox (left unticked).
# The archive box is not touched.
focus_file_list
key Tab Tab Tab space # RenameCheckBox ticked
key Tab Tab Tab space # CheckBox1 ticked
focus_file_list
key shift+Tab shift+Tab # DirectoryEdit1
replace_text "$source_folder"
key shift+Tab # forum_num
replace_text 27
key shift+Tab shift+Tab space # Button1: "Заполнить"
sleep 0.5

# The first item, "3.htm", selected with the keyboard: the program asks for
# the archive before it touches the page.
focus_file_list
key Down
wait_for_dialog Confirm
# Qt's folder browser keeps its history under .config there; no page may come.
pages_at_home() { find "$work/home" -name '*.htm*' -o -name '*_files'; }
[ -z "$(pages_at_home)" ] || fail "the home folder got pages before a folder was chosen"
[ -f "$source_folder/3.htm" ] || fail "the page was renamed or moved before a folder was chosen"
key alt+y
# The folder browser, named by the box's purpose: the archive typed into it.
wait_for_dialog 'складывать'
key ctrl+a
typed "$archive"
key Return
wait_for "the selected page to reach the archive" test -f "$archive/103.htm"
[ ! -e "$source_folder/3.htm" ] || fail "the filed page stayed in the source folder too"

# "Анализ" files the rest: the page whose number the archive holds keeps its
# saved name, the page of another forum stays.
focus_file_list
key Tab space # Button2
wait_for "the batch to file the first page with its folder" test -f "$archive/101.htm"
wait_for "the folder of the first page" test -d "$archive/Тема 1_files"
sleep 1
[ -f "$source_folder/topic two.html" ] ||
    fail "the page whose number the archive holds lost its saved name: $(ls "$source_folder")"
[ ! -e "$source_folder/102.htm" ] || fail "the page whose move could not happen was renamed"
sums_match "$work/archive-before.md5" "$archive" || fail "the archive's own 102.htm changed"
[ -z "$(pages_at_home)" ] || fail "the home folder got pages: $(pages_at_home)"

# Two steps back, the last first: the batch, then the selected page.
focus_file_list
key ctrl+z
wait_for "the batch to be put back" test -f "$source_folder/Тема 1.htm"
[ -f "$archive/103.htm" ] || fail "the first press put back more than the batch"
key ctrl+z
wait_for "the selected page to be put back" test -f "$source_folder/3.htm"

sums_match "$work/before.md5" "$source_folder" || fail "a page is not back byte for byte"
[ -d "$source_folder/Тема 1_files" ] || fail "the first page's folder did not come back"
(cd "$archive" && find . -mindepth 1 -printf '%P\n') >"$work/archive.list"
[ "$(cat "$work/archive.list")" = "102.htm" ] ||
    fail "the archive holds: $(tr '\n' ' ' <"$work/archive.list")"
sums_match "$work/archive-before.md5" "$archive" || fail "the archive's own 102.htm changed"
echo "real window, the new user's road: archive asked for, a page and a batch filed and put back"
