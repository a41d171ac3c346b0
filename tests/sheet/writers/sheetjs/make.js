// Writes report.xlsx beside this script with SheetJS (see ../README.md). Dates are kept as
// dates (cellDates), which SheetJS stores as ISO 8601 texts (t="d").
const path = require('path');
const XLSX = require('xlsx');

const ws = {
  A1: {t: 's', v: 'Plant report'},
  B2: {t: 'n', v: 0.55},
  B3: {t: 'n', v: 55},
  B4: {t: 'n', v: 1234.5678},
  B5: {t: 'n', f: 'B2*100'},
  B6: {t: 'n', f: '2*3', v: 0},  // a stale stored result
  B7: {t: 'n', f: 'SUM(B2:B4)'},
  B8: {t: 'd', v: new Date(Date.UTC(2024, 2, 7, 8, 30)), z: 'yyyy-mm-dd hh:mm'},
  B9: {t: 'n', f: '0.1+0.2'},
  B10: {t: 'n', v: 78.4},
  B11: {t: 'n', f: 'B10*3'},
  B12: {t: 'n', f: 'B8+1', z: 'yyyy-mm-dd'},
  B13: {t: 's', v: '[!PUMP_1]'},
  B14: {t: 's', f: 'IF(ISNUMBER(B13),B13*3,"-")'},
  '!ref': 'A1:B14',
  '!cols': [{wch: 10}, {wch: 24}],
};
const wb = XLSX.utils.book_new();
XLSX.utils.book_append_sheet(wb, ws, 'Report');
XLSX.writeFile(wb, path.join(__dirname, 'report.xlsx'), {cellDates: true, compression: true});
