#!/usr/bin/env bash
# Drives the installed program in a real X server with real input, as a user
# would: types both folders and the forum number, presses "Заполнить", ticks
# both boxes, presses "Анализ", then the lower "Создать индекс", and checks
# the files and the index on disk, and that the pages moved away left the
# list. Under a window manager it then starts a batch long enough for the
# progress box and closes the window through the window manager, as its close
# button does: the program must end at once, cleanly, every page whole at its
# old place or its new one. Controls are reached by the keyboard along the
# window's fixed tab order, starting from the file list: the mouse clicks
# land in its empty lower part, wherever the font has put it.
# Usage: real_window.sh BUILD_DIR [SCREENSHOT.png]
# With a second argument it also saves a picture of the window after the
# batch and the index (docs/window.png is made so; needs ImageMagick).
set -euo pipefail

build=$1
screenshot=${2:-}
skip=77
timeout_seconds=30

for tool in Xvfb xdotool iconv; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (Debian packages xvfb, xdotool)"
        exit "$skip"
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/real-window-XXXXXX")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
save_the_pages

# --- The program, installed as a user installs it.
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"

# --- A virtual screen of its own, and a window manager when there is one.
start_x_server
if start_window_manager; then
    window_manager=openbox
else
    window_manager="none (openbox or xprop is missing)"
fi
echo "display $DISPLAY, window manager: $window_manager"

# A sanitizer build checks the program's leaks, not the system libraries'.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
# Qt 6.8 asks the desktop portal for its settings over D-Bus as it starts; the
# test's X server has none to answer, and the call Qt leaves waiting at the end
# counts as a leak of Qt's own. The program uses no portal.
export QT_NO_XDG_DESKTOP_PORTAL=1
# Starts the program and waits for its window: sets program, window, WIDTH
# and HEIGHT.
start_program() {
    LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 QT_QPA_PLATFORM=xcb \
        "$work/prefix/bin/veltrani-pages" >>"$work/program.log" 2>&1 &
    program=$!
    pids+=("$program")
    window=$(timeout "$timeout_seconds" xdotool search --sync --onlyvisible --pid "$program" \
        --name 'Утилита' | head -1) || true
    [ -n "$window" ] || fail "the window did not open"
    timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || true
    eval "$(xdotool getwindowgeometry --shell "$window")" # WIDTH, HEIGHT
    echo "window $window: ${WIDTH}x${HEIGHT}"
}
start_program

if command -v xprop >/dev/null; then
    # Qt hands the window manager its scalable icon drawn in several sizes;
    # a window manager's stand-in for a window without one comes in one.
    xprop -id "$window" _NET_WM_ICON >"$work/icon.txt"
    grep -q 'Icon (128 x 128)' "$work/icon.txt" || fail "the window does not show the program's icon"
    # The desktop finds the window's desktop entry by its class.
    class=$(sed -n 's/^StartupWMClass=//p' "$work/prefix/share/applications/ru.veltrani.pages.desktop")
    xprop -id "$window" WM_CLASS | grep -qF "\"$class\"" ||
        fail "the window's class is not the desktop entry's \"$class\": $(xprop -id "$window" WM_CLASS)"
fi

key() { xdotool key --clearmodifiers --delay 40 "$@"; }
typed() { xdotool type --clearmodifiers --delay 10 -- "$1"; }
replace_text() { # in the focused edit box
    key ctrl+a
    typed "$1"
}
# The file list is docked on the left and runs down to the body box's label;
# this point lies in its lower part, below the few items of this test.
focus_file_list() {
    xdotool mousemove --window "$window" $((WIDTH / 10)) $((HEIGHT * 11 / 20)) click 1
}

# Tab order: Button1 1, LogMemo 2, forum_num 3, DirectoryEdit1 4 (box, then
# its browse button), ListBox1 5, Button2 6, then "План" (an addition, with
# no number), RenameCheckBox 7, DirectoryEdit2 8 (box, button), CheckBox1 9,
# then NewestCheckBox (an addition too), Button3 10, Button4 11.
# Ticks both boxes, types the archive, then the source folder and the forum
# number, and presses "Заполнить", which keeps the focus.
fill_the_form() {
    focus_file_list
    key Tab Tab Tab space         # RenameCheckBox ticked
    key Tab                       # DirectoryEdit2
    replace_text "$archive"
    key Tab Tab space             # CheckBox1 ticked
    focus_file_list
    key shift+Tab shift+Tab       # DirectoryEdit1
    replace_text "$1"
    key shift+Tab                 # forum_num
    replace_text 27
    key shift+Tab shift+Tab space # Button1: "Заполнить"
}
fill_the_form "$source_folder"
focus_file_list
key Tab space                 # Button2: "Анализ"

filed() {
    [ -f "$archive/101.htm" ] && [ -f "$archive/102.htm" ] && [ -f "$archive/103.htm" ]
}
wait_for "the three pages of forum 27 to reach the archive" filed

day_before=$(date +%d.%m.%Y) # the index may be written just after midnight
focus_file_list
key Tab Tab Tab Tab Tab Tab Tab Tab Tab space # Button4: the lower "Создать индекс"
wait_for "the archive's index.html" test -s "$archive/index.html"

# --- What the user finds on disk.
(cd "$source_folder" && find . -mindepth 1 -printf '%P\n') >"$work/source.list"
[ "$(cat "$work/source.list")" = "other forum.htm" ] ||
    fail "the source folder holds: $(tr '\n' ' ' <"$work/source.list")"
(cd "$archive" && find . -mindepth 1 -printf '%P\n' | sort) >"$work/archive.list"
[ "$(tr '\n' ' ' <"$work/archive.list")" = "101.htm 102.htm 103.htm index.html $pair_folder $pair_folder/css $pair_folder/css/style.css $pair_folder/pic.png " ] ||
    fail "the archive holds: $(tr '\n' ' ' <"$work/archive.list")"
check_the_archived_pages_links

# Every page is byte-identical at its new place.
while read -r sum name; do
    case $name in
    "Тема 1.htm") moved=$archive/101.htm ;;
    "topic two.html") moved=$archive/102.htm ;;
    "3.htm") moved=$archive/103.htm ;;
    *) moved=$source_folder/$name ;;
    esac
    [ "$(md5sum <"$moved" | cut -d' ' -f1)" = "$sum" ] || fail "$name changed on its way to $moved"
done <"$work/before.md5"

iconv -f CP1251 -t UTF-8 <"$archive/index.html" | tr -d '\r' >"$work/index.txt"
# The date in the Russian locale's short format: the program ran in it.
heading="<h2>Форум 27 на Вельтрани. Сохраненные сообщения</h2><font size=-1>Обновлено"
today=$(date +%d.%m.%Y)
[ "$(head -1 "$work/index.txt")" = "$heading $day_before</font><br>" ] ||
    [ "$(head -1 "$work/index.txt")" = "$heading $today</font><br>" ] ||
    fail "the index's heading: $(head -1 "$work/index.txt")"
[ "$(sed -n 2p "$work/index.txt")" = '<meta charset="windows-1251">' ] ||
    fail "the index's second line: $(sed -n 2p "$work/index.txt")"
for entry in '<a href="101.htm">Первая тема</a><br>' '<a href="102.htm">Вторая тема</a><br>' \
    '<a href="103.htm">Третья тема</a><br>'; do
    grep -qxF "$entry" "$work/index.txt" || fail "the index lacks $entry"
done
[ "$(wc -l <"$work/index.txt")" -eq 5 ] || fail "the index holds $(wc -l <"$work/index.txt") lines"
[ ! -e "$source_folder/index.html" ] || fail "the upper button wrote an index of the source folder"

if [ -n "$screenshot" ]; then
    command -v import >/dev/null || fail "ImageMagick's import is missing for the screenshot"
    xdotool mousemove 0 0 # no hint over the window
    sleep 1
    X=$(xwininfo -id "$window" | sed -n 's/^ *Absolute upper-left X: *//p')
    Y=$(xwininfo -id "$window" | sed -n 's/^ *Absolute upper-left Y: *//p')
    frame=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
    IFS=, read -r left right top bottom <<<"${frame:-0,0,0,0}"
    import -window root -crop "$((WIDTH + left + right))x$((HEIGHT + top + bottom))+$((X - left))+$((Y - top))" \
        +repage "$screenshot"
    echo "screenshot: $screenshot"
fi

# --- The list after the batch: the pages moved away left it.
. "$here/list_after_batch.sh"
check_the_list_after_the_batch "$archive" "$source_folder"

# --- Closing the window during long work stops it after the file at hand.
# Pages moved onto another file system each take a copy and a sync, so that
# tens of thousands make a batch of some seconds.
long_batch_under=/dev/shm
[ -d "$long_batch_under" ] && [ -w "$long_batch_under" ] || long_batch_under=$work
long_batch=$(mktemp -d "$long_batch_under/real-window-pages-XXXXXX")
trap 'status=$?; rm -rf "$long_batch"; finish "$status"' EXIT
# On one file system the moves are renames, and far more pages are needed.
many=30000
[ "$(stat -c %d "$long_batch")" != "$(stat -c %d "$archive")" ] || many=60000
for ((number = 5000; number < 5000 + many; ++number)); do
    printf '<html><title>Topic %s</title>\r\n<a href="/cgi-bin/forum/forum27.cgi?read=%s">x</a>\r\n<!---end---><!--- %s.htm --->\r\n</html>\r\n' \
        "$number" "$number" "$number" >"$long_batch/page $number.htm"
done
(cd "$long_batch" && md5sum -- *) >"$work/many.md5"

# In a window just opened, lists the long batch's folder and presses
# "Анализ", then waits for the progress box: sets box.
start_long_batch() {
    fill_the_form "$long_batch"
    # Tab on from "Заполнить": a click could land on one of the many items.
    key Tab Tab Tab Tab Tab Tab space # Button2: "Анализ"
    local pressed=${EPOCHREALTIME/./}
    box=
    local deadline=$((SECONDS + timeout_seconds))
    while [ -z "$box" ] && [ "$SECONDS" -lt "$deadline" ]; do
        box=$(xdotool search --onlyvisible --pid "$program" --name 'Сохранение' | grep -vx "$window" |
            head -1) || true
        sleep 0.05
    done
    [ -n "$box" ] || fail "no progress box showed during the long batch"
    eval "$(xdotool getwindowgeometry --shell "$box" | sed 's/^/BOX_/')" # BOX_WIDTH
    echo "progress box $box: ${BOX_WIDTH}x${BOX_HEIGHT}," \
        "seen $(((${EPOCHREALTIME/./} - pressed) / 1000)) ms after Анализ was pressed"
}

# Waits for the program to end, which must be at once and cleanly.
program_ends() {
    local asked=$SECONDS
    wait_for "the program to end after its window closed" sh -c "! kill -0 $program 2>/dev/null"
    echo "the program ended within $((SECONDS - asked)) s of the close"
    wait "$program" || fail "the program ended with status $?"
}

# Every page is whole at its old place, under its old name, or in the
# archive under its number; the work stopped part-way. Sets in_archive.
# One md5sum per folder, not one per page: the batch has tens of thousands.
pages_whole() {
    (cd "$long_batch" && find . -mindepth 1 -maxdepth 1 -printf '%f\0' | xargs -0r md5sum --) \
        >"$work/left.md5"
    (cd "$archive" && find . -maxdepth 1 -name '[0-9]*.htm' -printf '%f\0' | xargs -0r md5sum --) \
        >"$work/filed.md5"
    in_archive=$(awk '
        function fail(why) { print "FAIL: " why; failed = 1; exit }
        { sum = substr($0, 1, 32); name = substr($0, 35) }
        FILENAME == ARGV[1] { saved[name] = sum; next }
        FILENAME == ARGV[2] { if (!(name in saved)) fail("the long batch'"'"'s folder holds " name); left[name] = sum; next }
        { filed[name] = sum }
        END {
            if (failed) exit
            for (name in saved) {
                number = substr(name, 6)
                if (name in left) {
                    if (number in filed) fail(name " is both in place and in the archive")
                    if (left[name] != saved[name]) fail(name " changed")
                } else {
                    if (filed[number] != saved[name]) fail(name " is not whole in the archive")
                    ++count
                }
            }
            print count + 0
        }' "$work/many.md5" "$work/left.md5" "$work/filed.md5")
    case $in_archive in FAIL:*) fail "${in_archive#FAIL: }" ;; esac
}

if [ "$window_manager" = openbox ]; then
    # The first window, idle, closes by Alt+F4 and the program ends cleanly.
    key alt+F4
    program_ends
    command -v wmctrl >/dev/null || fail "wmctrl is missing (Debian package wmctrl)"
    # The window manager's close, as the title bar's button asks for it.
    start_program
    start_long_batch
    wmctrl -i -c "$(printf '0x%x' "$window")"
    program_ends
    pages_whole
    first_close=$in_archive
    [ "$first_close" -gt 0 ] && [ "$first_close" -lt "$many" ] ||
        fail "$first_close of $many pages filed: the close did not stop the batch part-way"
    echo "closed by the window manager: $first_close of $many pages filed, the rest untouched"

    # Alt+F4 in the progress box, which has the keyboard: the program ends too.
    start_program
    start_long_batch
    [ "$(xdotool getactivewindow)" = "$box" ] || fail "the progress box does not have the keyboard"
    key alt+F4
    program_ends
    pages_whole
    [ "$in_archive" -gt "$first_close" ] && [ "$in_archive" -lt "$many" ] ||
        fail "$in_archive of $many pages filed: Alt+F4 did not stop the batch part-way"
    echo "closed by Alt+F4 in the box: $((in_archive - first_close)) more pages filed, the rest untouched"
fi
echo "real window: pages filed, index written"
