#!/bin/sh
# Makes the LibreOffice fixtures beside this script: LibreOffice's XLS of the openpyxl
# "sizes" workbook. Needs /usr/bin/python3 with openpyxl and libreoffice (not installed
# by the install script: run by hand when the cases change).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 "$here/make_workbook.py" openpyxl sizes "$tmp/libreoffice-sizes.xlsx"
libreoffice --headless --convert-to xls --outdir "$tmp" "$tmp/libreoffice-sizes.xlsx" >/dev/null
cp "$tmp/libreoffice-sizes.xls" "$here/"
