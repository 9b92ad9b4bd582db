#!/usr/bin/env bash
# Checks the program as a user gets it: builds the Debian package from a build folder,
# checks it with lintian, its dependencies, its menu entry and its AppStream metainfo with the
# desktop's own validators, then starts the packaged program, through the menu entry's command, on a
# virtual X server with a window manager: the main window must show, and the program must
# exit cleanly when the window is closed. The package and a screenshot of the window are
# kept in <build>/artifacts/.
#   smoke-test.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
app_id=org.example.Tessaly

# Inside the virtual X server: smoke-test.sh --session <program command> <screenshot>
if [[ ${1:-} == --session ]]; then
  command=$2
  screenshot=$3
  openbox > /dev/null 2>&1 &
  wm=$!
  trap 'kill "$wm" 2> /dev/null || true' EXIT
  # The program starts once the window manager runs, so that it manages the main window.
  for _ in $(seq 100); do
    wmctrl -m > /dev/null 2>&1 && break
    sleep 0.1
  done
  $command &
  program=$!
  shown=""
  for _ in $(seq 600); do # up to a minute on a busy machine
    shown=$(wmctrl -l 2> /dev/null | grep -i tessaly || true)
    [[ -n $shown ]] && break
    kill -0 "$program" 2> /dev/null || break
    sleep 0.1
  done
  if [[ -z $shown ]]; then
    echo "FAILED: the main window did not show. Windows:"
    xwininfo -root -tree | grep -v '(has no name)' || true
    kill "$program" 2> /dev/null || true
    exit 1
  fi
  echo "Window: $(sed -E 's/^\S+\s+\S+\s+\S+\s+//' <<< "$shown")"
  sleep 1 # lets the window paint before the screenshot
  import -window "$(awk 'NR == 1 { print $1 }' <<< "$shown")" "$screenshot"
  wmctrl -c tessaly
  for _ in $(seq 300); do
    kill -0 "$program" 2> /dev/null || break
    sleep 0.1
  done
  if kill -0 "$program" 2> /dev/null; then
    echo "FAILED: the program did not end when its window was closed"
    kill -9 "$program"
    exit 1
  fi
  status=0
  wait "$program" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "FAILED: the program exited with status $status"
    exit 1
  fi
  # Closing the main window keeps the result column's layout in the settings file.
  settings=${XDG_CONFIG_HOME:-$HOME/.config}/Tessaly/Tessaly.conf
  if [[ ! -s $settings ]]; then
    echo "FAILED: closing the window wrote no $settings"
    exit 1
  fi
  echo "The program closed cleanly and kept its settings in $settings."
  exit 0
fi

build=$root/${1:-build}
artifacts=$build/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "-- Debian package"
cpack --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  exit 1
}
deb=$(echo "$work"/package/tessaly_*.deb)
cp "$deb" "$artifacts/"
echo "$(basename "$deb"): Depends: $(dpkg-deb -f "$deb" Depends)"
# Every dependency must be a Debian package that apt can install.
apt-get install --simulate -q "$deb" > "$work/apt.log" 2>&1 || {
  cat "$work/apt.log"
  exit 1
}
# Debian's own checker must accept the package as it is: no error, no warning, no override.
echo "-- lintian"
lintian --fail-on error,warning "$deb" > "$work/lintian.log" 2>&1 || {
  cat "$work/lintian.log"
  echo "FAILED: lintian does not accept $(basename "$deb")"
  exit 1
}
grep -v '^running with root privileges' "$work/lintian.log" || true
echo "lintian accepts $(basename "$deb")"
dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
files=(lib/tessaly/tessaly bin/tessaly bin/tessaly-extract share/man/man1/tessaly-extract.1.gz
  share/man/man1/tessaly.1.gz share/doc/tessaly/copyright share/doc/tessaly/changelog.gz
  share/bash-completion/completions/tessaly-extract share/zsh/vendor-completions/_tessaly-extract
  share/fish/vendor_completions.d/tessaly-extract.fish
  share/icons/hicolor/scalable/apps/$app_id.svg
  share/icons/hicolor/48x48/apps/$app_id.png)
if [[ -f $root/resources/help/help.htm ]]; then
  files+=(lib/tessaly/help/help.htm)
else
  echo "Warning: no help page in resources/help/ yet"
fi
for file in "${files[@]}"; do
  [[ -e $usr/$file ]] || {
    echo "FAILED: the package has no $file"
    exit 1
  }
done

echo "-- The packaged tessaly-extract"
"$usr/bin/tessaly-extract" --version
extracted=$(printf 'To Ann@Example.org, cc bob@example.net and ann@example.org\n' | "$usr/bin/tessaly-extract")
if [[ $extracted != $'Ann@Example.org\nbob@example.net' ]]; then
  echo "FAILED: tessaly-extract printed: $extracted"
  exit 1
fi
echo "tessaly-extract found: ${extracted//$'\n'/, }"
# A scanned picture is read by OCR with the packaged libraries and English model.
scanned=$root/tests/data/document/scans/card.png
extracted=$("$usr/bin/tessaly-extract" "$scanned")
if [[ $extracted != *"farid.novak@example.com"* ]]; then
  echo "FAILED: tessaly-extract read from the scanned picture: $extracted"
  exit 1
fi
echo "tessaly-extract read by OCR: ${extracted//$'\n'/, }"

echo "-- Menu entry and metainfo"
desktop-file-validate "$usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/$app_id.metainfo.xml"

echo "-- The packaged program under a virtual X server"
# The menu entry's command, opening the scanned picture as "Open With" does (its field code
# stands for the file); the window reads it by OCR.
command=$(sed -n 's/^Exec=//p' "$usr/share/applications/$app_id.desktop" | sed "s| %[fFuU]| $scanned|")
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
# A home of its own keeps the user's settings out of the test.
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime PATH="$usr/bin:$PATH" \
  xvfb-run -a -s "-screen 0 1280x800x24" "$0" --session "$command" "$artifacts/smoke-main-window.png"
echo "Screenshot: $artifacts/smoke-main-window.png"
