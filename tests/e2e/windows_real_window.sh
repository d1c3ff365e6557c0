#!/usr/bin/env bash
# Drives the Windows program from its zip, unzipped as a user unzips it, under
# Wine in a real X server with real input, as real_window.sh drives the Linux
# one: types both folders (Windows paths, on a drive letter Wine maps to this
# test's folder) and the forum number, presses "Заполнить", ticks both boxes,
# presses "Анализ", then the lower "Создать индекс", and checks the files and
# the index on disk byte for byte, and that the pages moved away left the
# list. First it checks what the zip holds (its readme included) and what the
# executable carries: the program's icon, its version, the GUI subsystem.
# Usage: windows_real_window.sh ZIP
# The program runs in a Wine prefix of the test's own, made in the Russian
# locale, with nothing of the build on Wine's path: on what the zip holds alone.
set -euo pipefail

package=$(realpath "$1")
timeout_seconds=60 # Wine starts its own services first

for tool in Xvfb xdotool iconv wine unzip wrestool icotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is missing (scripts/install-deps.sh windows installs it)"
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/windows-real-window-XXXXXX")
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH QT_QPA_PLATFORM QT_PLUGIN_PATH
# A Russian desktop, as the program's users have it: Wine takes its locale
# from the environment when it makes the prefix and when a program starts.
export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8
poll_seconds=0.2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
on_finish() { wineserver -k 2>/dev/null || true; }

# --- The zip: one folder named as the zip, holding the program and what it
# loads, and nothing else.
unzip -q "$package" -d "$work/unzipped"
name=$(basename "$package" .zip)
program_folder=$work/unzipped/$name
[ -d "$program_folder" ] || fail "the zip has no folder $name: $(ls "$work/unzipped")"
(cd "$program_folder" && find . -type f -printf '%P\n' | LC_ALL=C sort) >"$work/zip.list"
# The Windows style is qwindowsvistastyle up to Qt 6.6, qmodernwindowsstyle after.
style=qwindowsvistastyle
grep -qx styles/qmodernwindowsstyle.dll "$work/zip.list" && style=qmodernwindowsstyle
expected="Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll README.txt imageformats/qico.dll
libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll platforms/qwindows.dll styles/$style.dll
translations/qtbase_ru.qm veltrani-pages.exe"
[ "$(xargs <"$work/zip.list")" = "$(xargs <<<"$expected")" ] ||
    fail "the zip holds: $(xargs <"$work/zip.list")"
# The readme, as Notepad reads it right: UTF-8 with a byte order mark, every
# line ended by CR LF; it names the folder to open and the program to start.
readme=$program_folder/README.txt
[ "$(head -c 3 "$readme" | od -An -tx1 | xargs)" = "ef bb bf" ] ||
    fail "README.txt does not begin with UTF-8's byte order mark"
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null || fail "README.txt is not UTF-8"
[ "$(tail -c 2 "$readme" | od -An -tx1 | xargs)" = "0d 0a" ] &&
    [ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] ||
    fail "README.txt has lines not ended by CR LF"
for mention in "$name" veltrani-pages.exe "Как удалить" "To remove it" "Выполнить в любом случае" \
    "Run anyway" "shell:startup" "«Объект»" "--watch"; do
    grep -qF -e "$mention" "$readme" || fail "README.txt does not mention $mention"
done
cmp -s "$program_folder/translations/qtbase_ru.qm" /usr/share/qt6/translations/qtbase_ru.qm ||
    fail "the zip's qtbase_ru.qm is not Debian's"

# --- The executable: a GUI program with the icon in every size of the icon
# file and the version of the zip's name.
exe=$program_folder/veltrani-pages.exe
x86_64-w64-mingw32-objdump -p "$exe" >"$work/headers.txt"
grep -q '^Subsystem.*(Windows GUI)' "$work/headers.txt" || fail "veltrani-pages.exe is not a GUI program"
wrestool --extract --type=14 --name=IDI_ICON1 "$exe" >"$work/exe.ico" 2>/dev/null ||
    fail "veltrani-pages.exe has no icon IDI_ICON1"
icotool --list "$work/exe.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | xargs >"$work/icon.sizes"
[ "$(cat "$work/icon.sizes")" = "16 24 32 48 64 128 256" ] ||
    fail "the executable's icon has the sizes $(cat "$work/icon.sizes")"
version=${name#veltrani-pages-}
version=${version%-windows-x64}
wrestool --extract --raw --type=16 "$exe" | iconv -f UTF-16LE -t UTF-8 2>/dev/null |
    tr -c '[:print:]' '\n' >"$work/version.txt" || true
grep -qx "$version" "$work/version.txt" || fail "the version resource does not hold $version"
grep -qx 'FileVersion' "$work/version.txt" || fail "the version resource has no FileVersion"

save_the_pages

# A prefix of the test's own. Now and then Wine fails to finish a new one
# (its rundll32 not yet in place when it starts the setup); a fresh prefix
# then comes up cleanly.
made_prefix() {
    wineboot --init >"$work/wineboot.log" 2>&1 &&
        wineserver --wait # Wine goes on setting the prefix up after wineboot returns
}
for attempt in 1 2 3; do
    made_prefix && break
    [ "$attempt" -lt 3 ] || fail "Wine could not make its prefix: $(tail -3 "$work/wineboot.log" | tr '\n' ' ')"
    echo "Wine could not make its prefix (attempt $attempt); making it again"
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
done
# The program sees this test's folder as drive V:.
ln -sfn "$work" "$WINEPREFIX/dosdevices/v:"

# --- A virtual screen of its own, with a window manager.
start_x_server
start_window_manager || fail "openbox or xprop is missing (scripts/install-deps.sh windows installs them)"
echo "display $DISPLAY, Wine prefix $WINEPREFIX"

wine "$exe" >"$work/program.log" 2>&1 &
program=$!
pids+=("$program")

window=$(timeout "$timeout_seconds" xdotool search --sync --onlyvisible --name 'Утилита' |
    head -1) || true
[ -n "$window" ] || fail "the window did not open"
timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 1 # Wine maps the window before Qt has laid it out
eval "$(xdotool getwindowgeometry --shell "$window")" # WIDTH, HEIGHT
echo "window $window: ${WIDTH}x${HEIGHT}"

key() { xdotool key --clearmodifiers --delay 60 "$@"; }
typed() { xdotool type --clearmodifiers --delay 20 -- "$1"; }
replace_text() { # in the focused edit box
    key ctrl+a
    typed "$1"
}
focus_file_list() {
    xdotool mousemove --window "$window" $((WIDTH / 10)) $((HEIGHT * 11 / 20)) click 1
    sleep 0.2
}

# The tab order of real_window.sh.
focus_file_list
key Tab Tab Tab space         # RenameCheckBox ticked
key Tab                       # DirectoryEdit2
replace_text 'V:\archive'
key Tab Tab space             # CheckBox1 ticked
focus_file_list
key shift+Tab shift+Tab       # DirectoryEdit1
replace_text 'V:\saved pages'
key shift+Tab                 # forum_num
replace_text 27
key shift+Tab shift+Tab space # Button1: "Заполнить"
sleep 1
focus_file_list
key Tab space                 # Button2: "Анализ"

filed() {
    [ -f "$archive/101.htm" ] && [ -f "$archive/102.htm" ] && [ -f "$archive/103.htm" ]
}
wait_for "the three pages of forum 27 to reach the archive" filed

day_before=$(date +%d.%m.%Y)
focus_file_list
key Tab Tab Tab Tab Tab Tab Tab Tab Tab space # Button4: the lower "Создать индекс"
wait_for "the archive's index.html" test -s "$archive/index.html"
sleep 1 # the index is renamed into place complete; let the program settle

# --- What the user finds on disk.
(cd "$source_folder" && find . -mindepth 1 -printf '%P\n') >"$work/source.list"
[ "$(cat "$work/source.list")" = "other forum.htm" ] ||
    fail "the source folder holds: $(tr '\n' ' ' <"$work/source.list")"
(cd "$archive" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort) >"$work/archive.list"
[ "$(tr '\n' ' ' <"$work/archive.list")" = "101.htm 102.htm 103.htm index.html $pair_folder $pair_folder/css $pair_folder/css/style.css $pair_folder/pic.png " ] ||
    fail "the archive holds: $(tr '\n' ' ' <"$work/archive.list")"
check_the_archived_pages_links

while read -r sum file; do
    case $file in
    "Тема 1.htm") moved=$archive/101.htm ;;
    "topic two.html") moved=$archive/102.htm ;;
    "3.htm") moved=$archive/103.htm ;;
    *) moved=$source_folder/$file ;;
    esac
    [ "$(md5sum <"$moved" | cut -d' ' -f1)" = "$sum" ] || fail "$file changed on its way to $moved"
done <"$work/before.md5"

# The index, byte for byte: Windows-1251, CR LF, the date in the Russian
# short format. Its entries come in the order the file system lists the
# archive, which Wine takes from the Linux one's, so they are compared as a set.
heading() { # date
    printf '%s\r\n' \
        "<h2>Форум 27 на Вельтрани. Сохраненные сообщения</h2><font size=-1>Обновлено $1</font><br>" \
        '<meta charset="windows-1251">' |
        iconv -f UTF-8 -t CP1251
}
printf '%s\r\n' '<a href="101.htm">Первая тема</a><br>' '<a href="102.htm">Вторая тема</a><br>' \
    '<a href="103.htm">Третья тема</a><br>' | iconv -f UTF-8 -t CP1251 >"$work/entries.expected"
today=$(date +%d.%m.%Y)
head -2 "$archive/index.html" >"$work/heading"
cmp -s <(heading "$today") "$work/heading" || cmp -s <(heading "$day_before") "$work/heading" ||
    fail "the index's heading: $(iconv -f CP1251 -t UTF-8 <"$work/heading")"
tail -n +3 "$archive/index.html" | LC_ALL=C sort >"$work/entries"
cmp -s "$work/entries.expected" "$work/entries" ||
    fail "the index's entries: $(iconv -f CP1251 -t UTF-8 <"$work/entries" | tr '\r\n' '  ')"
[ ! -e "$source_folder/index.html" ] || fail "the upper button wrote an index of the source folder"

# --- The list after the batch: the pages moved away left it.
. "$(dirname "$0")/list_after_batch.sh"
check_the_list_after_the_batch "$archive" "$source_folder"

# --- Closing the window ends the program cleanly.
key alt+F4
wait_for "the program to end after its window closed" sh -c "! kill -0 $program 2>/dev/null"
wait "$program" || fail "the program ended with status $?"
echo "Windows real window: pages filed, index written"
