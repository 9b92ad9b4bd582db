#!/usr/bin/env bash
# Gives the printing test a printer: starts the CUPS scheduler when it is not running and adds
# a virtual PDF printer ("PDF", the cups-pdf driver), made the default only where the system
# has no default printer yet. Never fails: where any of this is impossible the printing test
# skips with a message.
set -uo pipefail

note() { echo "Print server: $*; the printing test will skip."; }

if ! command -v cupsd > /dev/null || ! command -v lpadmin > /dev/null; then
  note "CUPS is not installed"
  exit 0
fi
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if ! sudo -n true 2> /dev/null; then
    note "starting it needs root"
    exit 0
  fi
  sudo=(sudo -n)
fi

running() { lpstat -r 2> /dev/null | grep -q 'is running'; }
if ! running; then
  "${sudo[@]}" cupsd 2> /dev/null
  for _ in $(seq 50); do
    running && break
    sleep 0.1
  done
  if ! running; then
    note "cupsd did not start"
    exit 0
  fi
fi

ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
if ! lpstat -p PDF > /dev/null 2>&1; then
  if [[ ! -f $ppd ]] || ! "${sudo[@]}" lpadmin -p PDF -E -v cups-pdf:/ -P "$ppd" 2> /dev/null; then
    note "the virtual PDF printer could not be added"
    exit 0
  fi
fi
if lpstat -d 2> /dev/null | grep -q 'no system default'; then
  "${sudo[@]}" lpadmin -d PDF 2> /dev/null || "${sudo[@]}" lpoptions -d PDF > /dev/null 2>&1
fi
echo "Print server: running, default printer: $(lpstat -d 2> /dev/null | sed 's/.*: //')"
