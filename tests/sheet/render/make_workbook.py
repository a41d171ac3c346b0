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
