#!/usr/bin/env bash
# Drives a running VELKWorkstation on $DISPLAY as a person would, with xdotool and ImageMagick.
# The headless demo and the end-to-end tests share it.
#
#   drive-workstation.sh wait-window REGEX [SECONDS]   prints the id of the window shown with
#                                                       a title matching REGEX
#   drive-workstation.sh press REGEX KEY                presses the key in that window
#   drive-workstation.sh sign-in EMAIL PASSWORD         types them into the sign-in dialog
#   drive-workstation.sh sign-in-again PASSWORD         types the password into the dialog,
#                                                       which remembers the last e-mail
#   drive-workstation.sh open-first-study [SEARCH]      double-clicks the first study listed,
#                                                       after searching for SEARCH if given
#   drive-workstation.sh wait-for-study [SECONDS]       waits until the MPR views show a
#                                                       volume (the air around the head is the
#                                                       only pure black there)
#   drive-workstation.sh screenshot FILE                the whole screen as a PNG
set -euo pipefail

readonly sign_in_title="^Sign in to Velk Diagnostic Viewer$"
# "Velk Diagnostic Viewer — <organization>"
readonly main_window_title="^Velk Diagnostic Viewer "

fail() {
  echo "drive-workstation.sh: $*" >&2
  exit 1
}

[ -n "${DISPLAY:-}" ] || fail "DISPLAY is not set"

# Polls for a visible window whose title matches; prints its id.
wait_window() {
  local title=$1 seconds=${2:-60} id
  local deadline=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$deadline" ]; do
    # A connection to the X server that is never answered is given up and made again.
    id=$(timeout 5 xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.2
  done
  fail "no window matching \"$title\" within ${seconds}s"
}

# Gives the window the keyboard; there is no window manager to do it. A window found just
# before it is viewable refuses the focus, and the wait for it would never end: ask again.
focus() {
  local attempt
  for attempt in 1 2 3 4 5; do
    if timeout 3 xdotool windowfocus --sync "$1" 2>/dev/null; then
      sleep 0.3
      return 0
    fi
  done
  fail "window $1 did not take the keyboard focus"
}

press() {
  local window
  window=$(wait_window "$1")
  focus "$window"
  xdotool key "$2"
}

sign_in() {
  local email=$1 password=$2 dialog
  dialog=$(wait_window "$sign_in_title")
  focus "$dialog"
  # A fresh user's dialog starts in the e-mail field; Return there moves to the password.
  xdotool type --delay 15 -- "$email"
  xdotool key Return
  xdotool type --delay 15 -- "$password"
  xdotool key Return
}

# The dialog of a user who signed in before starts in the password field.
sign_in_again() {
  local dialog
  dialog=$(wait_window "$sign_in_title")
  focus "$dialog"
  xdotool type --delay 15 -- "$1"
  xdotool key Return
}

# The study browser sits at the window's left edge (the window maximised from the top left of
# the screen): its search field on top, the list of studies below.
readonly browser_x=110
readonly search_y=145
readonly first_row_y=308
readonly first_row=200x24+40+296

# Waits until the first row of the list shows something (its pixels are not all alike).
wait_for_first_row() {
  local deadline=$((SECONDS + 30)) spread
  while [ "$SECONDS" -lt "$deadline" ]; do
    spread=$(import -window root -crop "$first_row" +repage png:- |
      convert png:- -colorspace gray -format '%[fx:standard_deviation]' info:)
    awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' && return 0
    sleep 0.3
  done
  fail "the study list stayed empty"
}

open_first_study() {
  local search=${1:-} window
  window=$(wait_window "$main_window_title")
  focus "$window"
  wait_for_first_row
  if [ -n "$search" ]; then
    xdotool mousemove --window "$window" "$browser_x" "$search_y" click 1
    # The new search replaces the last one.
    xdotool key ctrl+a
    xdotool type --delay 15 -- "$search"
    # The list reloads after the search debounce.
    sleep 1.5
    wait_for_first_row
  fi
  xdotool mousemove --window "$window" "$browser_x" "$first_row_y" click --repeat 2 --delay 80 1
}

# The MPR views of the window, in screen pixels: the viewer area right of the study browser.
readonly mpr_views=600x500+290+140

wait_for_study() {
  local seconds=${1:-60} shot black
  local deadline=$((SECONDS + seconds))
  shot=$(mktemp --suffix=.png)
  while [ "$SECONDS" -lt "$deadline" ]; do
    import -window root -crop "$mpr_views" +repage "$shot"
    black=$(convert "$shot" -fill white +opaque black -format '%[fx:1-mean]' info:)
    if awk -v b="$black" 'BEGIN { exit !(b > 0.02) }'; then
      rm -f "$shot"
      return 0
    fi
    sleep 0.3
  done
  rm -f "$shot"
  fail "no study shown within ${seconds}s"
}

screenshot() {
  import -window root "$1"
}

command=${1:-}
[ $# -gt 0 ] && shift
case "$command" in
  wait-window) [ $# -ge 1 ] || fail "wait-window REGEX [SECONDS]"; wait_window "$@" ;;
  press) [ $# -eq 2 ] || fail "press REGEX KEY"; press "$@" ;;
  sign-in) [ $# -eq 2 ] || fail "sign-in EMAIL PASSWORD"; sign_in "$@" ;;
  sign-in-again) [ $# -eq 1 ] || fail "sign-in-again PASSWORD"; sign_in_again "$1" ;;
  open-first-study) open_first_study "$@" ;;
  wait-for-study) wait_for_study "$@" ;;
  screenshot) [ $# -eq 1 ] || fail "screenshot FILE"; screenshot "$1" ;;
  *) fail "unknown command '${command}'; see the head of this script" ;;
esac
