// Writes report.xlsx beside this script with exceljs (see ../README.md).
const path = require('path');
const ExcelJS = require('exceljs');

const wb = new ExcelJS.Workbook();
const ws = wb.addWorksheet('Report');
// exceljs keeps a date as written in UTC: this one is 08:30 on the sheet.
const when = new Date(Date.UTC(2024, 2, 7, 8, 30));
ws.getCell('A1').value = 'Plant report';
ws.getCell('B2').value = 0.55;
ws.getCell('B3').value = 55;
ws.getCell('B4').value = 1234.5678;
ws.getCell('B5').value = {formula: 'B2*100'};
ws.getCell('B6').value = {formula: '2*3', result: 0};  // a stale stored result
ws.getCell('B7').value = {formula: 'SUM(B2:B4)'};
ws.getCell('B8').value = when;
ws.getCell('B8').numFmt = 'yyyy-mm-dd hh:mm';
ws.getCell('B9').value = {formula: '0.1+0.2'};
ws.getCell('B10').value = 78.4;
ws.getCell('B11').value = {formula: 'B10*3'};
ws.getCell('B12').value = {formula: 'B8+1'};
ws.getCell('B12').numFmt = 'yyyy-mm-dd';
ws.getCell('B13').value = '[!PUMP_1]';
ws.getCell('B14').value = {formula: 'IF(ISNUMBER(B13),B13*3,"-")'};
ws.getColumn('B').width = 24;
wb.xlsx.writeFile(path.join(__dirname, 'report.xlsx'));
