#!/bin/sh
# Writes the right-to-left sheet of the render tests' openpyxl case "rtl" (column A at the
# right, a filled cell, a tag cell and a formula over it) as other programs save it again:
# LibreOffice Calc as XLSX and XLS (libreoffice-calc-nogui), Gnumeric's ssconvert as XLS
# (see ../README.md).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/../../render/make_workbook.py" openpyxl rtl "$work/rtl.xlsx"
soffice --headless -env:UserInstallation="file://$work/profile" \
  --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir "$work/out" "$work/rtl.xlsx"
soffice --headless -env:UserInstallation="file://$work/profile" \
  --convert-to xls:"MS Excel 97" --outdir "$work/out" "$work/rtl.xlsx"
ssconvert --export-type=Gnumeric_Excel:excel_biff8 "$work/rtl.xlsx" "$work/out/ssconvert.xls"
cp "$work/out/rtl.xlsx" "$here/libreoffice.xlsx"
cp "$work/out/rtl.xls" "$here/libreoffice.xls"
cp "$work/out/ssconvert.xls" "$here/ssconvert.xls"
