#!/bin/sh
# Writes report.xlsx and report.xls beside this script: the openpyxl report, opened and
# saved by LibreOffice Calc (see ../README.md).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/../python/make_workbook.py" openpyxl "$work/source.xlsx"
soffice --headless -env:UserInstallation="file://$work/profile" \
  --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir "$work/out" "$work/source.xlsx"
soffice --headless -env:UserInstallation="file://$work/profile" \
  --convert-to xls:"MS Excel 97" --outdir "$work/out" "$work/source.xlsx"
cp "$work/out/source.xlsx" "$here/report.xlsx"
cp "$work/out/source.xls" "$here/report.xls"
