#!/usr/bin/env bash
# Takes the user guide's screenshots (docs/guide/images) of the built program under Xvfb, with a
# made-up diary written by marlune-cli into a temporary home. Usage: guide-screenshots.sh [:N]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${MARLUNE_BUILD_DIR:-$root/build}"
display="${1:-:93}"
out="$root/docs/guide/images"
source "$root/scripts/xvfb-session.sh"
mkdir -p "$out"
cli="$build/cli/marlune-cli"
today="$(date -d '-3 hours' +%Y-%m-%d)"
day() { date -d "$today $1 days" +%Y-%m-%d; }

# A made-up fortnight of diary.
"$cli" init >/dev/null
write() { printf '%s' "$3" | "$cli" put "$1" --title "$2" --weather "$4" --body-file - >/dev/null; }
write "$(day -9)" "初雪" "朝起きたら外が真っ白だった。駅まで歩くのに二十分もかかった。" "雪"
write "$(day -7)" "図書館" "図書館で旅行の本を三冊借りた。京都の紅葉の写真がきれい。" "晴れ"
write "$(day -6)" "散歩" "川沿いを散歩した。鴨が十羽くらい並んで泳いでいた。" "曇り"
write "$(day -4)" "餃子を作った" "皮から作った餃子。焼き目がうまくついた 😀" "晴れ"
write "$(day -2)" "年賀状" "年賀状の図案を考えた。今年は𠮷野さんにも出す。" "雨"
write "$(day -1)" "映画" "久しぶりに映画館へ。帰りに散歩して帰った。" "晴れ"
write "$today" "今日の日記" $'今日は朝から良い天気だった。\n午後は公園を散歩して、写真を撮った。\n夜は日記を書いて早めに寝る。' "晴れ"
printf '月末までに大掃除。' | "$cli" put "$(date -d "$today" +%Y-%m)" --body-file - >/dev/null
"$cli" note put "$(day -2)" --text "年賀状を出す" >/dev/null
for i in 1 2; do
    convert -size 640x480 "gradient:#87ceeb-#f3ead7" -fill "#2e7d32" -draw "ellipse 320 420 360 120 0 360" \
        -fill "#d9a441" -draw "circle $((200 * i)) 120 $((200 * i + 40)) 120" "$tmp/photo$i.jpg"
    "$cli" attach "$today" "$tmp/photo$i.jpg" >/dev/null
done

start_xvfb
start_marlune
xdotool windowmove "$main" 0 0 windowsize "$main" 1200 820
sleep 2
grab() { import -window "$1" "$out/$2.png"; }
grab "$main" main

# The search window, with a search for 散歩.
xdotool windowfocus --sync "$main" key ctrl+f
find="$(xdotool search --sync --onlyvisible --name '検索' | head -1)"
sleep 1
xdotool windowfocus --sync "$find" type --delay 80 散歩
xdotool key alt+l # 一覧検索: every hit in the list
sleep 2
grab "$find" search
xdotool key Escape
sleep 1

# An entry with pictures: the days before today have none, so step back to today's from yesterday.
xdotool windowfocus --sync "$main" key ctrl+y
sleep 1
xdotool key ctrl+t
sleep 2
grab "$main" pictures

# The display settings.
xdotool windowfocus --sync "$main" key alt+s a
settings="$(xdotool search --sync --onlyvisible --name '表示の設定' | head -1)"
xdotool windowmove "$settings" 0 0
sleep 1
grab "$settings" settings
xdotool key Escape
echo "screenshots in $out"
