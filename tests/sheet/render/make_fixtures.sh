#!/bin/sh
# Makes the LibreOffice fixtures beside this script: LibreOffice's XLS and XLSX of the
# openpyxl "sizes" workbook. Needs /usr/bin/python3 with openpyxl and libreoffice (not installed
# by the install script: run by hand when the cases change).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 "$here/make_workbook.py" openpyxl sizes "$tmp/libreoffice-sizes.xlsx"
mkdir "$tmp/out"
libreoffice --headless --convert-to xls --outdir "$tmp/out" "$tmp/libreoffice-sizes.xlsx" >/dev/null
libreoffice --headless --convert-to "xlsx:Calc MS Excel 2007 XML" --outdir "$tmp/out" \
  "$tmp/libreoffice-sizes.xlsx" >/dev/null
cp "$tmp/out/libreoffice-sizes.xls" "$tmp/out/libreoffice-sizes.xlsx" "$here/"
