// krv-screen-render: a screen file rendered to a PNG, offscreen. Expressions that need no
// server are evaluated; tags read as nil. With --live the screen subscribes to a server
// instead, and a click script can be replayed before the render.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChartModel.h"
#include "ClickModel.h"
#include "DocumentCommand.h"
#include "Globals.h"
#include "GroupLinks.h"
#include "HitRegion.h"
#include "KRVComm.h"
#include "MemStream.h"
#include "NumberText.h"
#include "PaintCache.h"
#include "QtPictureDecoder.h"
#include "ScreenPainter.h"
#include "ScreenReader.h"
#include "ScreenRefresh.h"
#include "ScreenRegister.h"
#include "WriteSender.h"

namespace {

// Caps the image width, whether given by --width or taken from the page width.
constexpr int kMaxWidth = 16384;

constexpr int kDefaultWaitMs = 5000;

// Status 2 means bad arguments.
int Usage() {
    std::fprintf(stderr,
                 "usage: krv-screen-render [--width N] [--rename SOURCE=DEST]... SCREEN.KRVE "
                 "OUT.png\n"
                 "       krv-screen-render --live --server HOST --port N --customer C --project P\n"
                 "           --user U --password W [--wait-ms N] [--clicks FILE] [--auth N,N...]\n"
                 "           [--width N] [--rename SOURCE=DEST]... SCREEN.KRVE OUT.png\n"
                 "  --width N    image width in pixels (default: the page width)\n"
                 "  --rename     replace a whole text SOURCE by DEST while reading\n"
                 "  --live       subscribe to the server and render its first values\n"
                 "  --wait-ms N  longest wait for the first values (default 5000); when none\n"
                 "               come, no picture is written and the exit status is 1\n"
                 "  --clicks F   replay lines \"click X Y\" (page units) and\n"
                 "               \"answer OK|CANCEL [VALUE]\" before the render, as the screen\n"
                 "               takes them: a click while an overlay is open is ignored, and\n"
                 "               a refused number leaves the overlay open\n"
                 "  --auth LIST  the user's authority numbers (default: none)\n"
                 "Output lines: ASK CONFIRM|NUMBER|TEXT with title=, message=, min=, max=\n"
                 "and entry= as the overlay shows them; WRITE SENT|NO REPLY|FAILED, JUMP,\n"
                 "MESSAGE, REFUSED, IGNORED, ERROR.\n");
    return 2;
}

// Prints the reason on standard error and returns status 1, so a caller can write return
// Fail(...).
int Fail(const std::string& what) {
    std::fprintf(stderr, "krv-screen-render: %s\n", what.c_str());
    return 1;
}

// auth records that --auth was given at all. main rejects it without --live, while the list alone
// cannot tell that.
struct TLiveOptions {
    bool live = false;
    QString server;
    int port = 0;
    QString customer, project, user, password;
    int waitMs = kDefaultWaitMs;
    QString clicks;
    bool auth = false;
    std::vector<int32_t> authList;
};

// "3,7" as authority numbers; false for anything else.
bool ParseAuthList(const QString& text, std::vector<int32_t>& out) {
    // "7, 3" gives [3, 7], since parts are trimmed and then sorted ascending. An empty text, an
    // empty part ("3,,7") or a non-number makes the whole list fail.
    out.clear();
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (!ok) return false;
        out.push_back(v);
    }
    std::sort(out.begin(), out.end());
    return true;
}

using Clock = std::chrono::steady_clock;

// Waits until cond holds or waitMs have passed.
template <typename F>
bool WaitFor(int waitMs, F cond) {
    // The condition is tested before the deadline, so a condition already true returns true even
    // with waitMs 0. Otherwise it is polled every 5 ms.
    const auto end = Clock::now() + std::chrono::milliseconds(waitMs);
    while (!cond()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Each line is flushed at once, so a reader on a pipe sees it before the next step runs.
    std::fflush(stdout);
}

const char* OverlayName(krv::TOverlay o) {
    switch (o) {
        case krv::TOverlay::Confirm:
            return "CONFIRM";
        case krv::TOverlay::Number:
            return "NUMBER";
        case krv::TOverlay::Text:
            return "TEXT";
        case krv::TOverlay::None:
            break;
    }
    return "NONE";
}

// A text as a double-quoted field: quotes and backslashes escaped, line breaks as \n.
std::string Quoted(const std::string& text) {
    // Example: a"b followed by a line break becomes "a\"b\n". Only ", \, line feed and carriage
    // return are changed.
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out + '"';
}

// A number entry's limit as the overlay shows it.
std::string LimitText(double v, int32_t digits) {
    // A limit at or above kNoLimit shows as "-", and a digit count outside 0..15 is clamped first.
    // An open maximum therefore prints max="-".
    return v >= krv::kNoLimit ? "-" : krv::FormatFixed(v, std::clamp(digits, 0, 15));
}

// The overlay as the operator sees it when it opens (its entry starts empty).
std::string AskLine(const krv::TClickAction& a) {
    // Confirm adds its message, Number adds its limits and an empty entry, and any other overlay
    // adds only the empty entry.
    std::string line = std::string("ASK ") + OverlayName(a.overlay) + " title=" + Quoted(a.title);
    switch (a.overlay) {
        case krv::TOverlay::Confirm:
            line += " message=" + Quoted(a.message);
            break;
        case krv::TOverlay::Number:
            line += " min=" + Quoted(LimitText(a.min, a.digits)) +
                    " max=" + Quoted(LimitText(a.max, a.digits)) + " entry=\"\"";
            break;
        default:
            line += " entry=\"\"";
    }
    return line;
}

// The end of the last write the sender reported.
struct TWriteLog {
    // The sender's callback and Report both touch last, so both take this lock.
    std::mutex mutex;
    std::optional<krv::TWriteReport> last;
};

// Prints what a click or an answer did (jumps print themselves through gJumpNotify); a
// queued write is waited for here, as a window never would.
void Report(const krv::TClickAction& a, krv::TWriteSender& sender, TWriteLog& log) {
    // The overlay line is printed before any write outcome from the same action.
    if (a.overlay != krv::TOverlay::None) Print(AskLine(a));
    if (a.write == krv::TWriteOutcome::Queued) {
        // The wait lasts up to two minutes. If no report has arrived by then, none of the three
        // WRITE lines prints.
        sender.WaitIdle(std::chrono::minutes(2));
        std::lock_guard lock(log.mutex);
        if (log.last && log.last->end == krv::TWriteEnd::Answered) Print("WRITE SENT");
        if (log.last && log.last->end == krv::TWriteEnd::NoReply)
            Print("WRITE NO REPLY " + krv::WriteReportText(*log.last));
        if (log.last && log.last->end == krv::TWriteEnd::Failed)
            Print("WRITE FAILED " + krv::WriteReportText(*log.last));
        // Clearing the report keeps it from being printed again for a later queued write.
        log.last.reset();
    }
    if (a.write == krv::TWriteOutcome::Failed) Print("WRITE FAILED " + a.error);
    // A failed write already printed its error above, so ERROR only covers the other actions.
    if (a.write != krv::TWriteOutcome::Failed && !a.error.empty()) Print("ERROR " + a.error);
    if (!a.jumpMessage.empty()) Print("MESSAGE " + a.jumpMessage);
}

// Replays a click script against the screen's click model; false when the script cannot be
// read or has a line it does not know. Hit regions come from the last render, which is
// redone after every line.
bool ReplayClicks(const QString& file, krv::TChartModel& model, int width, krv::TPaintCache& cache,
                  bool& wrote) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Fail("cannot read " + file.toStdString());
        return false;
    }
    // asked holds the overlay still waiting for an answer; its default (None) means no overlay is
    // open.
    krv::TClickModel clicks(model, &model);
    krv::TClickAction asked;
    TWriteLog log;
    // The callback keeps only the latest report, which Report reads after WaitIdle.
    krv::TWriteSender sender([&log](const krv::TWriteReport& r) {
        std::lock_guard lock(log.mutex);
        log.last = r;
    });
    // The scope object lives until the function returns, covering every line of the script.
    krv::TWriteSenderScope installed(sender);
    QTextStream in(&f);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNo;
        const QString trimmed = line.trimmed();
        // Blank lines and lines starting with "#" are skipped, so w always has a first word below.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) continue;
        const QStringList w = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        krv::TClickAction a;
        bool okX = false, okY = false;
        // The comma expressions call toFloat for the flag and then test it, so "click 10 abc" is
        // an unknown line.
        if (w[0] == QLatin1String("click") && w.size() == 3 && (w[1].toFloat(&okX), okX) &&
            (w[2].toFloat(&okY), okY)) {
            // The screen ignores clicks while an overlay waits for its answer.
            if (asked.overlay != krv::TOverlay::None) {
                Print("IGNORED " + trimmed.toStdString() + " (an overlay is open)");
                continue;
            }
            // The point is in page units, hit-tested against the regions of the last RenderPage on
            // this cache.
            a = clicks.Click(krv::HitCandidates(model.Page(), {w[1].toFloat(), w[2].toFloat()}));
        } else if (w[0] == QLatin1String("answer") && w.size() >= 2 &&
                   (w[1] == QLatin1String("OK") || w[1] == QLatin1String("CANCEL"))) {
            // An answer with no open overlay is reported and skipped. It does not end the script.
            if (asked.overlay == krv::TOverlay::None) {
                Print("IGNORED " + trimmed.toStdString() + " (no overlay is open)");
                continue;
            }
            const bool ok = w[1] == QLatin1String("OK");
            // The value is the rest of the line: a text may hold blanks.
            const QString rest = trimmed.mid(trimmed.indexOf(w[1]) + w[1].size()).trimmed();
            krv::TWriteValue value;
            if (ok && asked.overlay == krv::TOverlay::Number) {
                // The entry's own check: rounded to its digits, within its limits, or the
                // overlay stays open with its message.
                double v = 0;
                // The limit check runs on the rounded value. "continue" leaves asked unchanged, so
                // the same overlay takes the next answer.
                if (!krv::ParseDecimal(rest.toStdString(), v) ||
                    !krv::WithinLimits(krv::RoundToDigits(v, asked.digits), asked.min, asked.max)) {
                    Print(std::string("REFUSED ") + krv::kOutOfRangeText);
                    continue;
                }
                value = krv::RoundToDigits(v, asked.digits);
            } else if (ok && asked.overlay == krv::TOverlay::Text) {
                value = rest.toStdString();
            }
            a = clicks.Answer(asked.ticket, ok ? 1 : 0, value);
            // The overlay closes before the action is examined, so an answer that opens another
            // overlay sets asked again just below.
            asked = {};
        } else {
            Fail(file.toStdString() + ":" + std::to_string(lineNo) + ": unknown line");
            return false;
        }
        if (a.overlay != krv::TOverlay::None) asked = a;
        wrote |= a.write == krv::TWriteOutcome::Queued;
        Report(a, sender, log);
        // Refreshing and redrawing after each line keep the hit regions in step with what the
        // click changed.
        model.DoRefresh();
        krv::RenderPage(model.Page(), width, cache);
    }
    return true;
}

int RunLive(const TLiveOptions& opt, krv::TMemStream& sr, const krv::TRenameMap& renames, int width,
            const QString& in, const QString& out) {
    // These globals must be set before the model loads, since the load subscribes with them.
    krv::gServer.Set(opt.server.toStdString());
    krv::SetServerPort(opt.port);
    krv::gCustomer.Set(opt.customer.toStdString());
    krv::gProject.Set(opt.project.toStdString());
    krv::gUser.Set(opt.user.toStdString());
    krv::gPassword.Set(opt.password.toStdString());
    // Jumps go out through this hook as JUMP lines as they happen. It is cleared again after the
    // final render.
    krv::gJumpNotify = [](const void*, const std::string& command) { Print("JUMP " + command); };
    krv::gAuthList = opt.authList;

    krv::TScreenPage page;
    krv::TKRVComm comm;
    krv::TChartModel model(page, comm);
    try {
        model.LoadFromStream(sr, renames, krv::QtPictureDecoder());
    } catch (const std::exception& e) {
        return Fail(in.toStdString() + ": " + e.what());
    }
    // Linked: the first frame is in, and the next scan applies it. Without it the picture
    // would show no live value at all: nothing is written.
    if (comm.Connected() && !WaitFor(opt.waitMs, [&] { return comm.Linked(); }))
        return Fail("no values within " + std::to_string(opt.waitMs) + " ms; no picture written");
    model.DoRefresh();

    // With no --width, a page 20000 wide renders at 16384, and one 800 wide at 800.
    if (width == 0) width = std::min(page.fPageWidth, kMaxWidth);
    krv::TPaintCache cache;
    krv::RenderPage(page, width, cache);  // hit regions for the clicks
    if (!opt.clicks.isEmpty()) {
        bool wrote = false;
        if (!ReplayClicks(opt.clicks, model, width, cache, wrote)) return 1;
        // A written value comes back with a pushed frame: show it when it comes soon.
        if (wrote && comm.Connected())
            WaitFor(std::min(opt.waitMs, 1000), [&] { return comm.BufferedBytes() > 0; });
        // Each refresh takes buffered data in, and the loop stops after 64 passes even if bytes
        // keep arriving.
        for (int i = 0; i < 64 && comm.BufferedBytes() > 0; ++i) model.DoRefresh();
    }
    const QImage img = krv::RenderPage(page, width, cache);
    krv::gJumpNotify = nullptr;
    // A null image from RenderPage is treated as an empty page.
    if (img.isNull()) return Fail("the page is empty");
    if (!img.save(out, "PNG")) return Fail("cannot write " + out.toStdString());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // An explicit QT_QPA_PLATFORM from the environment is kept; otherwise rendering needs no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The locale is set after the application object, which may take it from the environment, so
    // decimal points in numbers stay ".".
    std::setlocale(LC_NUMERIC, "C");

    int width = 0;
    krv::TRenameMap renames;
    TLiveOptions live;
    QStringList files;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        // Both helpers consume the next argument by advancing i. They are only called when
        // hasValue holds.
        auto text = [&](QString& to) { to = args[++i]; };
        auto number = [&](int& to, int lo, int hi) {
            bool ok = false;
            to = args[++i].toInt(&ok);
            // A value that is not an integer, or is outside [lo, hi], makes main print the usage.
            return ok && to >= lo && to <= hi;
        };
        if (a == QLatin1String("--live")) {
            live.live = true;
        } else if (a == QLatin1String("--server") && hasValue) {
            text(live.server);
        } else if (a == QLatin1String("--port") && hasValue) {
            if (!number(live.port, 1, 65535)) return Usage();
        } else if (a == QLatin1String("--customer") && hasValue) {
            text(live.customer);
        } else if (a == QLatin1String("--project") && hasValue) {
            text(live.project);
        } else if (a == QLatin1String("--user") && hasValue) {
            text(live.user);
        } else if (a == QLatin1String("--password") && hasValue) {
            text(live.password);
        } else if (a == QLatin1String("--wait-ms") && hasValue) {
            if (!number(live.waitMs, 0, 600000)) return Usage();
        } else if (a == QLatin1String("--clicks") && hasValue) {
            text(live.clicks);
        } else if (a == QLatin1String("--auth") && hasValue) {
            live.auth = true;
            if (!ParseAuthList(args[++i], live.authList)) return Usage();
        } else if (a == QLatin1String("--width") && hasValue) {
            bool ok = false;
            width = args[++i].toInt(&ok);
            if (!ok || width <= 0 || width > kMaxWidth) return Usage();
        } else if (a == QLatin1String("--rename") && hasValue) {
            const QString pair = args[++i];
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            // The split is at the first "=": "A=B=C" renames A to "B=C". A pair without "=", or
            // with an empty SOURCE, is rejected.
            if (eq <= 0) return Usage();
            renames[pair.left(eq).toStdString()] = pair.mid(eq + 1).toStdString();
        } else if (a.startsWith(QLatin1String("--"))) {
            return Usage();
        } else {
            files << a;
        }
    }
    if (files.size() != 2) return Usage();
    // Of the live-only options, only --server, --clicks and --auth are refused here without
    // --live.
    if (!live.live && (!live.server.isEmpty() || !live.clicks.isEmpty() || live.auth))
        return Usage();
    if (live.live && (live.server.isEmpty() || live.port == 0)) return Usage();

    QFile in(files[0]);
    if (!in.open(QIODevice::ReadOnly)) return Fail("cannot read " + files[0].toStdString());
    const QByteArray bytes = in.readAll();
    // The stream views bytes, which stays alive until main returns.
    krv::TMemStream sr(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));

    if (live.live) return RunLive(live, sr, renames, width, files[0], files[1]);

    krv::TScreenPage page;
    try {
        krv::InternalLoadFromStream(sr, page, renames, krv::QtPictureDecoder());
    } catch (const std::exception& e) {
        return Fail(files[0].toStdString() + ": " + e.what());
    }
    // Registered as a load does, then one refresh; the client has no subscription, so
    // every tag reads as nil.
    krv::LinkGroups(page.fItems);
    krv::TKRVComm comm;
    for (const auto& o : page.fItems) krv::RegisterObject(*o, comm);
    for (const auto& o : page.fItems) krv::RefreshObject(*o, comm);

    if (width == 0) width = std::min(page.fPageWidth, kMaxWidth);
    krv::TPaintCache cache;
    const QImage img = krv::RenderPage(page, width, cache);
    if (img.isNull()) return Fail("the page is empty");
    if (!img.save(files[1], "PNG")) return Fail("cannot write " + files[1].toStdString());
    return 0;
}
