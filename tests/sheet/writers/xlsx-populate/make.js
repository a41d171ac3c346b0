// Writes colours.xlsx beside this script with xlsx-populate (see ../README.md). It writes
// every colour as six hex digits without an alpha byte: fills, fonts, borders and the runs
// of a rich text, which live in the shared strings part.
const path = require('path');
const XlsxPopulate = require('xlsx-populate');

XlsxPopulate.fromBlankAsync().then((wb) => {
    const ws = wb.sheet(0);
    ws.column('A').width(14);
    ws.column('B').width(24);
    ws.cell('A1').value('Fill');
    ws.cell('B1').value('shift').style('fill', 'FFF2CC');
    ws.cell('A2').value('Font');
    ws.cell('B2').value('alarm').style({fontColor: 'C00000', bold: true});
    ws.cell('A3').value('Border');
    ws.cell('B3').value(42).style({border: true, borderColor: '0070C0', borderStyle: 'medium'});
    ws.cell('A4').value('Runs');
    const runs = new XlsxPopulate.RichText();
    runs.add('OK ', {fontColor: '00B050', bold: true}).add('TRIP', {fontColor: 'FF0000', bold: true});
    ws.cell('B4').value(runs);
    ws.cell('A5').value('Pump');
    ws.cell('B5').value('[!PUMP_1]').style({fontColor: '7030A0', fill: 'DDEBF7'});
    return wb.toFileAsync(path.join(__dirname, 'colours.xlsx'));
});
