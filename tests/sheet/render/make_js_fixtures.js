// Makes the exceljs and SheetJS fixtures beside this script:
//   npm install exceljs xlsx && NODE_PATH=$PWD/node_modules node make_js_fixtures.js
// Same cells as the "colours" and "sizes" cases of make_workbook.py.
const path = require("path");
const ExcelJS = require("exceljs");
const XLSX = require("xlsx");

const LONG = "pump two stopped after the pressure fell below the limit";

async function exceljs() {
  const wb = new ExcelJS.Workbook();
  const ws = wb.addWorksheet("Sheet1");
  const thin = { style: "thin", color: { argb: "00000000" } };
  for (const ref of ["B2", "C2", "B3", "C3"]) {
    ws.getCell(ref).value = 1;
    ws.getCell(ref).border = { top: thin, left: thin, bottom: thin, right: thin };
  }
  ws.getCell("B5").value = "header";
  ws.getCell("B5").fill = { type: "pattern", pattern: "solid", fgColor: { argb: "00DDEBF7" } };
  const shade = (ref, theme, tint) => {
    ws.getCell(ref).fill = { type: "pattern", pattern: "solid", fgColor: { theme, tint } };
  };
  shade("D2", 4, -0.249977111117893);
  shade("D3", 4, 0.3999755851924192);
  shade("D4", 8, 0.3999755851924192);
  ws.getCell("A7").value = "Shift report";
  ws.getCell("A7").font = { size: 16, bold: true };
  ws.getCell("A8").value = LONG;
  ws.getCell("A8").alignment = { wrapText: true };
  ws.getCell("A9").value = "custom";
  ws.getRow(9).height = 40;
  ws.getCell("A10").value = LONG; // the same wrapped text with room to spare
  ws.getCell("A10").alignment = { wrapText: true, vertical: "top" };
  ws.getRow(10).height = 150;
  ws.getCell("A11").value = "Shift report"; // the same title with room to spare
  ws.getCell("A11").font = { size: 16, bold: true };
  ws.getRow(11).height = 60;
  ws.getColumn(6).width = 20;
  ws.getCell("F1").value = "F";
  await wb.xlsx.writeFile(path.join(__dirname, "exceljs-report.xlsx"));
}

function sheetjs() {
  const ws = XLSX.utils.aoa_to_sheet([["A", "B", "C", "D"], [1, 2, 3, 4]]);
  ws["!cols"] = [null, null, { wch: 20 }];
  ws["!rows"] = [null, { hpt: 40 }];
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, ws, "Sheet1");
  XLSX.writeFile(wb, path.join(__dirname, "sheetjs-sizes.xlsx"));
}

exceljs().then(sheetjs);
