#!/usr/bin/python3
"""Writes the corpus report with openpyxl or XlsxWriter: make_workbook.py WRITER OUT.xlsx"""
import datetime
import sys

WHEN = datetime.datetime(2024, 3, 7, 8, 30)
# (cell, value) in the order of the corpus test; texts starting with "=" are formulas.
CELLS = [
    ("A1", "Plant report"),
    ("B2", 0.55),
    ("B3", 55),
    ("B4", 1234.5678),
    ("B5", "=B2*100"),
    ("B6", "=2*3"),
    ("B7", "=SUM(B2:B4)"),
    ("B8", WHEN),
    ("B9", "=0.1+0.2"),
    ("B10", 78.4),
    ("B11", "=B10*3"),
    ("B12", "=B8+1"),
    ("B13", "[!PUMP_1]"),
    ("B14", "=IF(ISNUMBER(B13),B13*3,\"-\")"),
]
DATE_TIME, DATE = "yyyy-mm-dd hh:mm", "yyyy-mm-dd"


def with_openpyxl(out):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Report"
    for ref, value in CELLS:
        ws[ref] = value
    ws["B8"].number_format = DATE_TIME
    ws["B12"].number_format = DATE
    ws.column_dimensions["B"].width = 24
    wb.save(out)


def with_xlsxwriter(out):
    import xlsxwriter
    wb = xlsxwriter.Workbook(out)
    ws = wb.add_worksheet("Report")
    formats = {"B8": wb.add_format({"num_format": DATE_TIME}),
               "B12": wb.add_format({"num_format": DATE})}
    for ref, value in CELLS:
        fmt = formats.get(ref)
        if isinstance(value, datetime.datetime):
            ws.write_datetime(ref, value, fmt)
        elif isinstance(value, str) and value.startswith("="):
            ws.write_formula(ref, value, fmt)  # stores 0 as the result
        else:
            ws.write(ref, value, fmt)
    ws.set_column("B:B", 24)
    wb.close()


if __name__ == "__main__":
    {"openpyxl": with_openpyxl, "xlsxwriter": with_xlsxwriter}[sys.argv[1]](sys.argv[2])
