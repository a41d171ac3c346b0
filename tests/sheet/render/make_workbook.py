#!/usr/bin/env python3
"""Writes one test workbook with a real writer: make_workbook.py WRITER CASE OUT.xlsx

Each case puts what it tests at fixed cells; the render tests read the picture there.
"""
import struct
import sys
import tempfile
import zlib

LONG = "pump two stopped after the pressure fell below the limit"


def red_png(size):
    """A solid red PNG image, size × size pixels."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = b"".join(b"\x00" + b"\xff\x00\x00" * size for _ in range(size))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def openpyxl_case(name, out):
    from openpyxl import Workbook
    from openpyxl.formatting.rule import CellIsRule
    from openpyxl.styles import Alignment, Border, Color, Font, PatternFill, Side

    wb = Workbook()
    ws = wb.active
    if name == "merged":
        # A merged range with a conditional format that holds, two without any.
        ws.merge_cells("A1:B2")
        ws["A1"] = 5
        ws.conditional_formatting.add(
            "A1:B2", CellIsRule(operator="greaterThan", formula=["3"],
                                fill=PatternFill(bgColor="FFFF0000")))
        ws.merge_cells("D1:E2")
        ws["D1"] = "merged"
        ws.merge_cells("B8:C9")  # empty, beyond the content
    elif name == "mergedtitle":
        # Merged ranges reaching past the cells with content: a title across empty
        # columns, a label over two rows.
        ws["A1"] = "Plant daily report"
        ws.merge_cells("A1:E1")
        ws["A3"] = "x"
        ws["A5"] = "over two rows"
        ws.merge_cells("A5:C6")
    elif name == "colours":
        # openpyxl's own colours carry an alpha byte of 00.
        thin = Side(style="thin", color="00000000")
        for row in ws["B2:C3"]:
            for cell in row:
                cell.value = 1
                cell.border = Border(left=thin, right=thin, top=thin, bottom=thin)
        ws["B5"] = "header"
        ws["B5"].fill = PatternFill("solid", fgColor="00DDEBF7")
        ws["B6"] = "indexed"
        ws["B6"].fill = PatternFill("solid", fgColor=Color(indexed=10))  # FF0000
        ws["B7"] = 7
        ws.conditional_formatting.add(
            "B7", CellIsRule(operator="greaterThan", formula=["3"],
                             fill=PatternFill(bgColor="00FFC7CE")))
        # Shades of the theme's accents.
        ws["D2"].fill = PatternFill("solid", fgColor=Color(theme=4, tint=-0.249977111117893))
        ws["D3"].fill = PatternFill("solid", fgColor=Color(theme=4, tint=0.3999755851924192))
        ws["D4"].fill = PatternFill("solid", fgColor=Color(theme=8, tint=0.3999755851924192))
        ws["D5"].fill = PatternFill("solid", fgColor=Color(theme=4))
        ws["D6"].fill = PatternFill("solid", fgColor=Color(theme=0, tint=-0.499984740745262))
    elif name == "sizes":
        ws.title = "Schicht \u00dcbersicht \U0001F4C8"  # widths are matched by sheet name
        ws["A1"] = "Shift report"
        ws["A1"].font = Font(size=16, bold=True)
        ws["A2"] = LONG
        ws["A2"].alignment = Alignment(wrap_text=True)
        ws["A3"] = "plain"
        ws["A4"] = "custom"
        ws["A4"].font = Font(size=16)
        ws.row_dimensions[4].height = 10
        ws["A5"] = "tall"
        ws.row_dimensions[5].height = 40
        ws["A6"] = LONG  # the same wrapped text with room to spare
        ws["A6"].alignment = Alignment(wrap_text=True, vertical="top")
        ws.row_dimensions[6].height = 150
        ws["A7"] = "Shift report"  # the same title with room to spare
        ws["A7"].font = Font(size=16, bold=True)
        ws.row_dimensions[7].height = 60
        ws["B1"] = "B"
        ws["C1"] = "C"
        ws.column_dimensions["C"].width = 20
        ws["D1"] = "D"
        # A chart anchored to E3 follows its cell.
        from openpyxl.chart import BarChart, Reference
        for r in range(1, 4):
            ws.cell(row=r, column=8, value=r)
        chart = BarChart()
        chart.add_data(Reference(ws, min_col=8, min_row=1, max_row=3))
        chart.width, chart.height = 5, 3  # cm
        ws.add_chart(chart, "E3")
        ws["J12"] = "end"
    elif name in ("charts", "rtlcharts"):
        # Charts as openpyxl anchors them, each declaring its drawing namespace on its own
        # element, on a sheet from left to right or from right to left: one anchored to the
        # edge of C3 by add_chart (5 by 3 cm), one to B13 40 and 10 pixels in (150 by 90
        # pixels), one to two cells, from B21 20 pixels in to E29 30 pixels in. Column B is
        # wider than the others, D narrower.
        from openpyxl.chart import BarChart, Reference
        from openpyxl.drawing.spreadsheet_drawing import AnchorMarker, OneCellAnchor, TwoCellAnchor
        from openpyxl.drawing.xdr import XDRPositiveSize2D
        from openpyxl.utils.units import pixels_to_EMU as emu
        ws.sheet_view.rightToLeft = name == "rtlcharts"
        for r in range(1, 4):
            ws.cell(row=r, column=1, value=r)
        ws.column_dimensions["B"].width = 20
        ws.column_dimensions["D"].width = 4

        def chart():
            c = BarChart()
            c.add_data(Reference(ws, min_col=1, min_row=1, max_row=3))
            c.legend = None
            return c
        edge = chart()
        edge.width, edge.height = 5, 3
        ws.add_chart(edge, "C3")
        inside = chart()
        inside.anchor = OneCellAnchor(_from=AnchorMarker(col=1, colOff=emu(40), row=12, rowOff=emu(10)),
                                      ext=XDRPositiveSize2D(emu(150), emu(90)))
        ws.add_chart(inside)
        two = chart()
        two.anchor = TwoCellAnchor(_from=AnchorMarker(col=1, colOff=emu(20), row=20),
                                   to=AnchorMarker(col=4, colOff=emu(30), row=28))
        ws.add_chart(two)
        ws["H30"] = "end"
    elif name == "rtl":
        # A right-to-left sheet: column A at the right. B1 is filled, B2 a tag cell that a
        # formula reads.
        ws.sheet_view.rightToLeft = True
        ws.column_dimensions["A"].width = 30
        ws.column_dimensions["B"].width = 10
        ws["A1"] = "Level"
        ws["B1"] = 12.5
        ws["B1"].fill = PatternFill("solid", fgColor="FFFFFF00")
        ws["A2"] = "Pump"
        ws["B2"] = "[!PUMP_1]"
        ws["A3"] = "Twice"
        ws["B3"] = '=IF(ISNUMBER(B2),B2*2,"")'
    elif name in ("pandas", "pandaszoom"):
        # What pandas writes with openpyxl (DataFrame.to_excel): a bold header with borders,
        # the index, date-times as YYYY-MM-DD HH:MM:SS and dates as YYYY-MM-DD in columns of
        # the default width. A2 and A3 are the index, B2:B3 date-times, C2:C3 dates; D2:D3
        # date-times in a column wide enough; E2 a tag cell for date-times.
        import datetime
        header = Border(*(Side(style="thin"),) * 4)
        for col, title in zip("BCDE", ("when", "day", "logged", "live")):
            ws[col + "1"] = title
            ws[col + "1"].font = Font(bold=True)
            ws[col + "1"].border = header
            ws[col + "1"].alignment = Alignment(horizontal="center", vertical="top")
        for row, when in ((2, datetime.datetime(2024, 3, 1, 8, 0, 0)),
                          (3, datetime.datetime(2024, 3, 9, 23, 59, 59))):
            ws.cell(row=row, column=1, value=row - 2).font = Font(bold=True)
            for col, fmt in (("B", "YYYY-MM-DD HH:MM:SS"), ("C", "YYYY-MM-DD"),
                             ("D", "YYYY-MM-DD HH:MM:SS")):
                ws[col + str(row)] = when
                ws[col + str(row)].number_format = fmt
        ws.column_dimensions["D"].width = 24
        ws["E2"] = "[!STAMP]"
        ws["E2"].number_format = "YYYY-MM-DD HH:MM:SS"
        if name == "pandaszoom":
            ws.sheet_view.zoomScale = 85
    elif name == "numbers":
        # Numbers that do not fit their column, each with a wide column beside it that holds
        # the same value with the same format: A/B fixed decimals, C/D a percentage, E/F a
        # time in a column of 4 characters, G/H a general number in one of 2 characters.
        for col, fmt, value in (("A", "#,##0.000", 12345678.125), ("C", "0.00%", 123456.78),
                                ("E", "HH:MM:SS", 0.33333), ("G", "General", 123456)):
            wide = chr(ord(col) + 1)
            for c in (col, wide):
                ws[c + "1"] = value
                ws[c + "1"].number_format = fmt
            ws.column_dimensions[wide].width = 24
        ws.column_dimensions["E"].width = 4
        ws.column_dimensions["G"].width = 2
    elif name == "manycells":
        # More cells on the page than the engine's cache of laid-out cells holds: 80 columns
        # of 100 rows with fills and borders, rows of 13 points (17 1/3 pixels), a merged
        # range across row 50, and a date too wide for its column in the last row.
        import datetime
        from openpyxl.utils import get_column_letter
        thin = Side(style="thin", color="FF000000")
        border = Border(left=thin, right=thin, top=thin, bottom=thin)
        fill = PatternFill("solid", fgColor="FFDDEBF7")
        for c in range(1, 81):
            ws.column_dimensions[get_column_letter(c)].width = 3
        for r in range(1, 101):
            ws.row_dimensions[r].height = 13
            for c in range(1, 81):
                cell = ws.cell(row=r, column=c, value=c % 10)
                cell.border = border
                cell.fill = fill
        ws.merge_cells("B45:D55")
        ws["B45"] = "merged"
        ws["A100"] = datetime.datetime(2024, 3, 1, 8, 0, 0)
        ws["A100"].number_format = "YYYY-MM-DD HH:MM:SS"
    else:
        raise SystemExit("unknown case " + name)
    wb.save(out)


def xlsxwriter_case(name, out):
    import xlsxwriter

    wb = xlsxwriter.Workbook(out)
    ws = wb.add_worksheet()
    if name == "merged":
        ws.merge_range("A1:B2", 5)
        ws.conditional_format("A1:B2", {"type": "cell", "criteria": ">", "value": 3,
                                        "format": wb.add_format({"bg_color": "#FF0000"})})
        ws.merge_range("D1:E2", "merged")
    elif name == "mergedtitle":
        ws.merge_range("A1:E1", "Plant daily report")
        ws.write("A3", "x")
        ws.merge_range("A5:C6", "over two rows")
    elif name == "colours":
        border = wb.add_format({"border": 1})
        for r in (1, 2):
            for c in (1, 2):
                ws.write_number(r, c, 1, border)
    elif name in ("chart", "rtlchart"):
        # A chart anchored to two cells, E8 to its end, on a sheet from left to right or
        # from right to left; column E is wider than the others.
        if name == "rtlchart":
            ws.right_to_left()
        ws.write_column("A1", [1, 2, 3])
        ws.set_column("E:E", 20)
        chart = wb.add_chart({"type": "column"})
        chart.add_series({"values": "=Sheet1!$A$1:$A$3"})
        ws.insert_chart("E8", chart, {"x_offset": 30, "x_scale": 0.5, "y_scale": 0.5})
        ws.write("J24", "end")
    elif name == "sizes":
        ws.write("A1", "Shift report", wb.add_format({"font_size": 16, "bold": True}))
        ws.write("A2", LONG, wb.add_format({"text_wrap": True}))
        ws.write("A3", "plain")
        ws.write("A4", "custom", wb.add_format({"font_size": 16}))
        ws.set_row(3, 10)
        ws.write("A5", "tall")
        ws.set_row(4, 40)
        ws.write("A6", LONG, wb.add_format({"text_wrap": True, "valign": "top"}))
        ws.set_row(5, 150)
        ws.write("A7", "Shift report", wb.add_format({"font_size": 16, "bold": True}))
        ws.set_row(6, 60)
        ws.write("B1", "B")
        ws.write("C1", "C")
        ws.set_column("C:C", 20)
        ws.write("D1", "D")
        # A chart anchored to E3 follows its cell.
        ws.write_column("H1", [1, 2, 3])
        chart = wb.add_chart({"type": "column"})
        chart.add_series({"values": "=Sheet1!$H$1:$H$3"})
        ws.insert_chart("E3", chart, {"x_scale": 0.5, "y_scale": 0.5})
        # A picture anchored to I8 follows its cell too.
        with tempfile.NamedTemporaryFile(suffix=".png") as png:
            png.write(red_png(20))
            png.flush()
            ws.insert_image("I8", png.name)
            ws.write("J12", "end")
            wb.close()
        return
    else:
        raise SystemExit("unknown case " + name)
    wb.close()


if __name__ == "__main__":
    writer, case, out = sys.argv[1:4]
    {"openpyxl": openpyxl_case, "xlsxwriter": xlsxwriter_case}[writer](case, out)
