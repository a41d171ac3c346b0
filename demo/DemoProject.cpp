#include "DemoProject.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "ScreenWriter.h"

namespace krv::demo {

namespace {

// Colours of the plant drawing (ARGB).
constexpr uint32_t kPage = 0xFFE9EDF1;
constexpr uint32_t kTitleBar = 0xFF1F3A5F;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kInk = 0xFF1E2730;
constexpr uint32_t kMuted = 0xFF5B6773;
constexpr uint32_t kSteel = 0xFF44505C;
constexpr uint32_t kWater = 0xFF3A8DDE;
constexpr uint32_t kPipe = 0xFF8C98A4;
constexpr uint32_t kFlowing = 0xFF3A8DDE;
constexpr uint32_t kStopped = 0xFF9AA3AD;
constexpr uint32_t kRunning = 0xFF2EAD4B;
constexpr uint32_t kClosed = 0xFFD64545;
constexpr uint32_t kButton = 0xFF2F6DB5;
constexpr uint32_t kPanel = 0xFFFFFFFF;
// A part whose state is unknown: grey diagonals on a pale ground, neither stopped nor
// running, empty nor full.
constexpr uint32_t kUnknownGround = 0xFFF1F3F5;
constexpr uint32_t kUnknownHatch = 0xFF9AA3AD;

// The pump states ramp 1..10 under the server's simulation: the duty pump runs on
// 1..5 and the standby pump on 6..10, so they take turns every five seconds.
// A tag without a value reads as nil, and comparing or computing with nil is an error:
// every expression checks first, so a screen without values shows "---", never Lua's
// error text.
const std::string kPump1Known = "[!PUMP_1] ~= nil";
const std::string kPump1Runs = "(" + kPump1Known + " and [!PUMP_1] <= 5)";
const std::string kPump2Known = "[!PUMP_2] ~= nil";
const std::string kPump2Runs = "(" + kPump2Known + " and [!PUMP_2] > 5)";
const std::string kValveOpen = "[!VALVE_1] == 'OPEN'";
const std::string kValveClosed = "[!VALVE_1] == 'CLOSED'";
const std::string kValveKnown = "(" + kValveOpen + " or " + kValveClosed + ")";
// A panel row's state: nil (no value, no icon) while the pump's state is unknown.
const std::string kPump1State = "[!PUMP_1] and ([!PUMP_1] <= 5 and 1 or 0)";
const std::string kPump2State = "[!PUMP_2] and ([!PUMP_2] > 5 and 1 or 0)";

const std::string kWebPage =
    "::URL data:text/html,<html><body style='font-family:sans-serif'>"
    "<h1>Korvane Demo Plant</h1>"
    "<p>A web page opened by a screen button. A plant links its intranet here: shift notes, "
    "work orders, contacts.</p>"
    "<p>The back button returns to the screen.</p></body></html>";

// A pump's flow: "---" without a state, the measured flow while it runs, none when stopped.
std::string FlowText(const std::string& known, const std::string& runs, const std::string& flow) {
    return "=not (" + known + ") and '---' or " + runs + " and KRV_FORMAT('%.1f m3/h', " + flow +
           ", '---') or '0.0 m3/h'";
}

void NoLine(TJDrawObject1& o) {
    o.fLineAttrb[0].fLineStyle = 5;
}

void NoBrush(TJDrawObject1& o) {
    o.fBrushAttrb[0].fBkColorEnable = 0;
    o.fBrushAttrb[0].fBkStyle = 1;
}

void Brush(TJDrawObject1& o, uint32_t color) {
    o.fBrushAttrb[0].fBkColor = color;
    o.fBrushAttrb[0].fBrColor = color;
}

void Line(TJDrawObject1& o, uint32_t color, int32_t width) {
    o.fLineAttrb[0].fLineColor = color;
    o.fLineAttrb[0].fLineWidth = width;
}

// An alternate brush that replaces the colour while cond holds.
void BrushWhen(TJDrawObject1& o, const std::string& cond, uint32_t color) {
    TBrushAttrb alt = o.fBrushAttrb[0];
    alt.fExpR = cond;
    alt.fBkColor = color;
    alt.fBrColor = color;
    o.fBrushAttrb.push_back(std::move(alt));
}

// An alternate brush of grey diagonals while cond holds: the part's state is unknown.
void UnknownWhen(TJDrawObject1& o, const std::string& cond) {
    TBrushAttrb alt = o.fBrushAttrb[0];
    alt.fExpR = cond;
    alt.fBkColorEnable = 1;
    alt.fBkColor = kUnknownGround;
    alt.fBrColor = kUnknownHatch;
    alt.fBkStyle = 4;
    o.fBrushAttrb.push_back(std::move(alt));
}

// A text without frame or fill; a text starting with "=" is a live expression.
TJDrawObject1& Text(TScreenPage& p, std::string name, float x, float y, float w, float h,
                    std::string text, int32_t size = 14, uint32_t color = kInk,
                    TTextAlign align = TTextAlign::Center) {
    TJDrawObject1& o = AddObject(p, okBlock, std::move(name));
    o.SetBox(x, y, w, h);
    NoLine(o);
    NoBrush(o);
    o.fTextAttrb[0].fTextR = std::move(text);
    o.fTextAttrb[0].fTextColor = color;
    o.fTextSize = size;
    o.fTextHAlign = align;
    return o;
}

TJDrawObject1& Box(TScreenPage& p, std::string name, float x, float y, float w, float h,
                   uint32_t fill, uint32_t line = 0, int32_t lineWidth = 1) {
    TJDrawObject1& o = AddObject(p, okBlock, std::move(name));
    o.SetBox(x, y, w, h);
    Brush(o, fill);
    if (line == 0) {
        NoLine(o);
    } else {
        Line(o, line, lineWidth);
    }
    return o;
}

// A pipe through points; blue while cond holds, dashed while known does not (whether
// water flows is unknown).
TJDrawObject1& Pipe(TScreenPage& p, std::string name, std::vector<TPointF> points,
                    const std::string& cond, const std::string& known) {
    TJDrawObject1& o = AddObject(p, okLines, std::move(name));
    float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (const TPointF& pt : points) {
        x0 = std::min(x0, pt.x), y0 = std::min(y0, pt.y);
        x1 = std::max(x1, pt.x), y1 = std::max(y1, pt.y);
    }
    o.fLeft = x0, o.fTop = y0, o.fWidth = x1 - x0, o.fHeight = y1 - y0;
    o.fPoints = std::move(points);
    Line(o, kPipe, 8);
    TLineAttrb flowing = o.fLineAttrb[0];
    flowing.fExpR = cond;
    flowing.fLineColor = kFlowing;
    o.fLineAttrb.push_back(flowing);
    TLineAttrb unknown = o.fLineAttrb[0];
    unknown.fExpR = "not (" + known + ")";
    unknown.fLineStyle = 1;
    o.fLineAttrb.push_back(unknown);
    return o;
}

// A tank whose water fills up to a live level between 0 and max metres.
void Tank(TScreenPage& p, const std::string& id, const std::string& caption, float x, float y,
          float w, float h, const std::string& tag, const std::string& max) {
    Text(p, id + "_CAPTION", x - 20, y - 34, w + 40, 24, id + "  " + caption, 15, kInk);
    // Without a level the tank shows neither water nor an empty tank: grey diagonals, and
    // its text says "---".
    UnknownWhen(Box(p, id + "_SHELL", x, y, w, h, kWhite), tag + " == nil");
    TJDrawObject1& water = Box(p, id + "_WATER", x, y, w, h, kWater);
    water.fFillAttrb = {
        .fEnable = 1, .fExpValueR = "(" + tag + " or 0)", .fExpMaxR = max, .fExpMinR = "0"};
    TJDrawObject1& frame = Box(p, id + "_FRAME", x, y, w, h, kWhite, kSteel, 3);
    NoBrush(frame);
    TJDrawObject1& level = Text(p, id + "_LEVEL", x - 20, y + h + 8, w + 40, 26,
                                "=KRV_FORMAT('%.2f m', " + tag + ", '---')", 16, kInk);
    // Above 90 % of the tank the level text turns red.
    level.fTextAttrb.push_back(
        {.fExpR = "(" + tag + " or 0) > 0.9 * " + max, .fiExpText = -1, .fTextColor = kClosed});
    level.fTextAttrb.back().fTextR = level.fTextAttrb[0].fTextR;
    Text(p, id + "_SCALE", x + w + 6, y - 8, 60, 16, max + " m", 11, kMuted, TTextAlign::Leading);
    Text(p, id + "_ZERO", x + w + 6, y + h - 8, 60, 16, "0 m", 11, kMuted, TTextAlign::Leading);
}

// A pump symbol: grey when stopped, green while running, with its state below ("---"
// while the state is unknown).
void Pump(TScreenPage& p, const std::string& id, float cx, float cy, float r,
          const std::string& known, const std::string& runs) {
    TJDrawObject1& body = AddObject(p, okCircle, id);
    body.SetBox(cx - r, cy - r, 2 * r, 2 * r);
    Brush(body, kStopped);
    Line(body, kSteel, 3);
    BrushWhen(body, runs, kRunning);
    UnknownWhen(body, "not (" + known + ")");
    body.fTextAttrb[0].fTextR = id;
    body.fTextAttrb[0].fTextColor = kWhite;
    // Dark on the pale ground of the unknown state.
    body.fTextAttrb.push_back({.fExpR = "not (" + known + ")", .fTextR = id, .fTextColor = kSteel});
    body.fTextSize = static_cast<int32_t>(r * 0.55f);
    TJDrawObject1& state = Text(p, id + "_STATE", cx - 60, cy + r + 6, 120, 22, "---", 13, kMuted);
    state.fTextAttrb.push_back({.fExpR = runs, .fTextR = "RUNNING", .fTextColor = kRunning});
    state.fTextAttrb.push_back({.fExpR = known, .fTextR = "STOPPED", .fTextColor = kMuted});
}

// A button that jumps to another screen of the project.
void JumpButton(TScreenPage& p, std::string name, float x, float y, float w, float h,
                std::string text, std::string target) {
    TJDrawObject1& b = Box(p, std::move(name), x, y, w, h, kButton, kTitleBar, 1);
    b.fTextAttrb[0].fTextR = std::move(text);
    b.fTextAttrb[0].fTextColor = kWhite;
    b.fTextSize = 15;
    b.fShadow = {true, 3, 3, 0xFF808080, 50};
    b.fEventAttrb.fJumpEnableR = "1";
    b.fEventAttrb.fJumpFileR = std::move(target);
}

void TitleBar(TScreenPage& p, const std::string& title) {
    Box(p, "TITLE_BAR", 0, 0, static_cast<float>(p.fPageWidth), 56, kTitleBar);
    Text(p, "TITLE", 24, 8, 640, 40, title, 20, kWhite, TTextAlign::Leading);
    Text(p, "MODE", static_cast<float>(p.fPageWidth) - 284, 8, 260, 40,
         "='Mode: ' .. ([!MODE] or '---')", 16, kWhite, TTextAlign::Trailing);
}

// A framed panel with a caption and a live value.
void ValuePanel(TScreenPage& p, const std::string& name, float x, float y, float w,
                const std::string& caption, const std::string& value) {
    Box(p, name, x, y, w, 64, kPanel, 0xFFC5CDD5, 1);
    Text(p, name + "_CAPTION", x + 12, y + 6, w - 24, 20, caption, 12, kMuted, TTextAlign::Leading);
    Text(p, name + "_VALUE", x + 12, y + 28, w - 24, 30, value, 20, kInk, TTextAlign::Leading);
}

// One line of a panel file: its fields joined by TABs.
std::string PanelLine(std::initializer_list<std::string> fields) {
    std::string line;
    for (const std::string& f : fields) {
        if (&f != fields.begin()) line += '\t';
        line += f;
    }
    return line + "\r\n";
}

std::vector<uint8_t> PanelBytes() {
    const std::string text = PanelFile();
    return {text.begin(), text.end()};
}

std::vector<uint8_t> MenuBytes() {
    const std::string text =
        "Korvane\tKorvane Demo Plant\n"
        "Plant/Overview\tSTARTUP.KRVE\n"
        "Plant/Pumps and counters\tDETAIL.KRVE\n"
        "Plant/Shift report\tREPORT.XLSX\n"
        "Plant/Panel\tPANEL.KRVG\n"
        "Plant/Alarms\tLIST.KRVALARM\n"
        "Plant/Trend\tPLANT.KRVT\n"
        "Plant/Manuals\t:PDF:manuals/\n"
        "Plant/Pictures\t:JPG:pictures/\n";
    return {text.begin(), text.end()};
}

// The demo trend: the two pump flows stacked to the total, the tank levels, and the batch
// counter, over ten minutes. The areas come first, so the lines are drawn over them.
std::vector<uint8_t> TrendBytes() {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<KorvaneTrend>\n"
        "    <Entire Title=\"Korvane Demo Plant\" TitleFontSize=\"14\" LineWeight=\"2\" "
        "UnitFontSize=\"10\"/>\n"
        "    <Items>\n"
        "        <Item Caption=\"Pump 1 flow;1\" Tag=\"PUMP_1.FLOW\" ChartType=\"5\" "
        "ChartMarker=\"0\" Color=\"5\" Unit=\"m3/h\" Max=\"40\" Min=\"0\"/>\n"
        "        <Item Caption=\"Pump 2 flow;1\" Tag=\"PUMP_2.FLOW\" ChartType=\"5\" "
        "ChartMarker=\"0\" Color=\"4\" Unit=\"m3/h\" Max=\"40\" Min=\"0\"/>\n"
        "        <Item Caption=\"Tank 1 level;2\" Tag=\"TANK_1.LEVEL\" ChartType=\"0\" "
        "ChartMarker=\"0\" Color=\"7\" Unit=\"m\" Max=\"10\" Min=\"0\"/>\n"
        "        <Item Caption=\"Tank 2 level;2\" Tag=\"TANK_2.LEVEL\" ChartType=\"0\" "
        "ChartMarker=\"1\" Color=\"6\" Unit=\"m\" Max=\"10\" Min=\"0\"/>\n"
        "        <Item Caption=\"Batches;0\" Tag=\"BATCH_COUNT\" ChartType=\"1\" "
        "ChartMarker=\"0\" Color=\"9\" Unit=\"\" Max=\"0\" Min=\"0\"/>\n"
        "    </Items>\n"
        "    <TrendItemList/>\n"
        "    <Range>0</Range>\n"
        "</KorvaneTrend>\n";
    return {text.begin(), text.end()};
}

}  // namespace

TScreenPage OverviewScreen() {
    TScreenPage p;
    p.fPageWidth = 960;
    p.fPageHeight = 600;
    p.fPageBackColor = kPage;
    TitleBar(p, "Korvane Demo Plant - Overview");

    // Water runs from T1 through the duty pump and the valve into T2.
    const std::string flows = kPump1Runs + " and " + kValveOpen;
    // A stopped pump or a closed valve is known to hold the water.
    const std::string flowKnown = "(" + kPump1Known + " and " + kValveKnown + ") or (" +
                                  kPump1Known + " and not " + kPump1Runs + ") or " + kValveClosed;
    Pipe(p, "PIPE_T1_P1", {{240, 420}, {320, 420}}, kPump1Runs, kPump1Known);
    Pipe(p, "PIPE_P1_V1", {{400, 420}, {480, 420}}, flows, flowKnown);
    Pipe(p, "PIPE_V1_T2", {{560, 420}, {620, 420}, {620, 180}, {680, 180}}, flows, flowKnown);
    Tank(p, "T1", "Raw water", 80, 140, 160, 320, "[!TANK_1.LEVEL]", "10");
    Tank(p, "T2", "Clear water", 680, 140, 160, 320, "[!TANK_2.LEVEL]", "6");
    Pump(p, "P1", 360, 420, 40, kPump1Known, kPump1Runs);
    Text(p, "P1_FLOW", 300, 330, 120, 22, FlowText(kPump1Known, kPump1Runs, "[!PUMP_1.FLOW]"), 14,
         kInk);

    // The valve writes its opposite state on click, after a confirmation.
    TJDrawObject1& valve = AddObject(p, okPolygon, "V1");
    valve.SetBox(484, 396, 72, 48);
    valve.fPoints = {{484, 396}, {556, 444}, {556, 396}, {484, 444}};
    Brush(valve, kStopped);  // state unknown
    Line(valve, kSteel, 2);
    BrushWhen(valve, kValveOpen, kRunning);
    BrushWhen(valve, kValveClosed, kClosed);
    TEventAttrb& e = valve.fEventAttrb;
    e.fAuth = 2;
    e.fWriteEnable = true;
    e.fWriteType = 0;
    e.fWriteAssignR = "[!VALVE_1]";
    e.fWriteExpR = kValveOpen + " and \"'CLOSED\" or \"'OPEN\"";
    e.fDlgEnable = true;
    e.fDlgTitleEnable = true;
    e.fDlgMsgEnable = true;
    e.fDlgTitleR = "'Valve V1'";
    e.fDlgMsgR = kValveOpen + " and 'Close valve V1?' or 'Open valve V1?'";
    Text(p, "V1_CAPTION", 460, 360, 120, 22, "V1", 15, kInk);
    Text(p, "V1_STATE", 440, 452, 160, 22, "='Valve ' .. ([!VALVE_1] or '---')", 13, kInk);
    Text(p, "V1_HINT", 430, 476, 180, 18, "click to switch", 11, kMuted);

    JumpButton(p, "GO_DETAIL", 696, 536, 240, 44, "Pumps and counters >", "DETAIL.KRVE");
    // A web page from a screen button; a plant would link its intranet. The page is carried in
    // the address itself, so the demo needs no web server.
    JumpButton(p, "GO_WEB", 24, 536, 216, 44, "Plant web page >", kWebPage);
    return p;
}

TScreenPage DetailScreen() {
    TScreenPage p;
    p.fPageWidth = 960;
    p.fPageHeight = 600;
    p.fPageBackColor = kPage;
    TitleBar(p, "Korvane Demo Plant - Pumps and counters");

    Text(p, "DUTY", 120, 90, 240, 24, "Duty pump", 16, kInk);
    Pump(p, "P1", 240, 200, 64, kPump1Known, kPump1Runs);
    ValuePanel(p, "P1_FLOW_PANEL", 120, 310, 240, "P1 flow",
               FlowText(kPump1Known, kPump1Runs, "[!PUMP_1.FLOW]"));
    Text(p, "STANDBY", 600, 90, 240, 24, "Standby pump", 16, kInk);
    Pump(p, "P2", 720, 200, 64, kPump2Known, kPump2Runs);
    ValuePanel(p, "P2_FLOW_PANEL", 600, 310, 240, "P2 flow",
               FlowText(kPump2Known, kPump2Runs, "[!PUMP_2.FLOW]"));

    ValuePanel(p, "BATCHES", 120, 420, 240, "Batches pumped",
               "=KRV_FORMAT('%.0f', [!BATCH_COUNT], '---')");
    ValuePanel(p, "VALVE", 380, 420, 200, "Valve V1", "=[!VALVE_1] or '---'");
    ValuePanel(p, "LEVELS", 600, 420, 240, "Tank levels T1 / T2",
               "=KRV_FORMAT('%.2f m', [!TANK_1.LEVEL], '---') .. ' / ' .. "
               "KRV_FORMAT('%.2f m', [!TANK_2.LEVEL], '---')");

    JumpButton(p, "GO_OVERVIEW", 24, 536, 216, 44, "<  Overview", "STARTUP.KRVE");
    return p;
}

std::string PanelFile() {
    // Fields: icon, section, type, text 1 to 3, value, target, spare, maximum, minimum,
    // authority.
    const std::string level1 = "=KRV_FORMAT('%.2f', [!TANK_1.LEVEL], '---')";
    const std::string level2 = "=KRV_FORMAT('%.2f', [!TANK_2.LEVEL], '---')";
    const std::string mixer =
        "=[!MIXER_1.CMD] == nil and '---' or ([!MIXER_1.CMD] ~= 0 and 'ON' or 'OFF')";
    // As on the screens: a stopped pump shows no flow.
    const std::string flow1 = "=not (" + kPump1Known + ") and '---' or " + kPump1Runs +
                              " and KRV_FORMAT('%.1f', [!PUMP_1.FLOW], '---') or '0.0'";
    const std::string flow2 = "=not (" + kPump2Known + ") and '---' or " + kPump2Runs +
                              " and KRV_FORMAT('%.1f', [!PUMP_2.FLOW], '---') or '0.0'";
    return PanelLine({"1", "Tanks", "1", "Tank T1", level1, "m"}) +
           PanelLine({"", "", "4", "T1 fill", "", "", "[!TANK_1.LEVEL]", "", "", "10", "0"}) +
           PanelLine({"", "", "1", "Tank T2", level2, "m"}) +
           PanelLine({"", "", "4", "T2 fill", "", "", "[!TANK_2.LEVEL]", "", "", "6", "0"}) +
           PanelLine({"2", "Pumps", "10", "Pump P1", flow1, "m3/h", kPump1State}) +
           PanelLine({"", "", "10", "Pump P2", flow2, "m3/h", kPump2State}) +
           PanelLine({"", "", "1", "Batches", "=KRV_FORMAT('%.0f', [!BATCH_COUNT], '---')"}) +
           PanelLine({"3", "Controls", "2", "Mixer M1", mixer, "", "[!MIXER_1.CMD]",
                      "[!MIXER_1.CMD]", "", "", "", "2"}) +
           PanelLine({"", "", "3", "Set point", "=KRV_FORMAT('%.1f', [!SETPOINT.CMD], '---')", "%",
                      "[!SETPOINT.CMD]", "[!SETPOINT.CMD]", "", "100", "0", "2"});
}

std::vector<TDemoFile> DemoProjectFiles() {
    return {{"STARTUP.KRVE", WriteScreen(OverviewScreen())},
            {"DETAIL.KRVE", WriteScreen(DetailScreen())},
            {"PANEL.KRVG", PanelBytes()},
            {"SYSTEM.KRVMENU", MenuBytes()},
            {"PLANT.KRVT", TrendBytes()}};
}

void WriteDemoProject(const std::filesystem::path& dir) {
    for (const TDemoFile& f : DemoProjectFiles()) {
        std::ofstream out(dir / f.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(f.bytes.data()),
                  static_cast<std::streamsize>(f.bytes.size()));
        out.close();
        if (!out) throw std::runtime_error("cannot write " + (dir / f.name).string());
    }
}

}  // namespace krv::demo
