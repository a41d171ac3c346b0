// The PDF view: documents with form fields and annotations drawn as PDF programs draw them
// (pixel checks of the pages it shows), documents it cannot show, a newer document winning
// over one still being read, and the view's end not waiting for a read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "PdfPage.h"
#include "PdfView.h"
#include "PdfWriter.h"
#include "TaskKeeper.h"

namespace krv {
namespace {

using test::AnnotatedPdf;
using test::TPdfAnnot;

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kYellow = 0xFFFFFF99;  // 1 1 0.6

// A colour at a pixel of the page rendered at one pixel per point (y from the top).
struct TProbe {
    int x, y;
    QRgb rgb;
};

bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
           std::abs(qBlue(a) - qBlue(b)) <= 8;
}

// Near-black pixels (text) in a rectangle of the image.
int DarkPixels(const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qMax(qRed(img.pixel(x, y)), qMax(qGreen(img.pixel(x, y)), qBlue(img.pixel(x, y)))) <
                96)
                ++n;
    return n;
}

// The first page of the view's document as it shows.
QImage Page(TPdfView& view) {
    return test::PdfPageOnPaper(view.document());
}

class PdfViewTest : public ::testing::Test {
protected:
    QString Write(const std::string& name, const std::string& bytes) {
        const QString path = dir.filePath(QString::fromStdString(name));
        std::ofstream(path.toStdString(), std::ios::binary) << bytes;
        return path;
    }
    // Loads path into the view; why it cannot be shown, or "" once it shows.
    std::optional<QString> Load(TPdfView& view, const QString& path) {
        std::optional<QString> why;
        view.Load(path, [&](const QString& w) { why = w; });
        if (!QTest::qWaitFor([&] { return why.has_value(); }, 60000)) return std::nullopt;
        return why;
    }

    QTemporaryDir dir;
};

// The field of the form fixtures: 50, 200 .. 250, 230 on a 400 x 300 page.
const QRect kField(50, 70, 200, 30);

TEST_F(PdfViewTest, DrawsFormFieldsAndAnnotations) {
    const std::string filled = AnnotatedPdf(TPdfAnnot::FilledField);
    const struct {
        const char* name;
        std::string pdf;
        std::vector<TProbe> probes;
        bool textInField;
    } cases[] = {
        {"page content only",
         AnnotatedPdf(TPdfAnnot::None),
         {{20, 280, kBlue}, {60, 85, kWhite}},
         false},
        {"filled field", filled, {{20, 280, kBlue}, {240, 75, kYellow}}, true},
        {"filled field written with object streams",
         test::WithObjectStreams(filled),
         {{240, 75, kYellow}},
         true},
        {"field asking for an appearance",
         AnnotatedPdf(TPdfAnnot::FieldWithoutAppearance),
         {{20, 280, kBlue}},
         true},
        {"check box on", AnnotatedPdf(TPdfAnnot::CheckBoxOn), {{65, 85, kBlue}}, false},
        {"square", AnnotatedPdf(TPdfAnnot::Square), {{330, 220, kRed}}, false},
        {"hidden square", AnnotatedPdf(TPdfAnnot::HiddenSquare), {{330, 220, kWhite}}, false},
    };
    TPdfView view;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto why = Load(view, Write("doc" + std::to_string(n++) + ".pdf", c.pdf));
        ASSERT_TRUE(why.has_value());
        EXPECT_EQ(*why, "");
        ASSERT_EQ(view.document()->pageCount(), 1);
        const QImage page = Page(view);
        for (const TProbe& p : c.probes) {
            EXPECT_TRUE(Near(page.pixel(p.x, p.y), p.rgb))
                << "(" << p.x << ", " << p.y << ") is " << std::hex << page.pixel(p.x, p.y)
                << ", want " << p.rgb;
        }
        if (c.textInField) {
            EXPECT_GT(DarkPixels(page, kField), 20) << "the field's value is drawn";
        } else {
            EXPECT_EQ(DarkPixels(page, kField), 0);
        }
    }
}

// What the operator sees: the view on screen paints the filled field.
TEST_F(PdfViewTest, TheShownPageHasTheField) {
    TPdfView view;
    view.resize(400, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(Load(view, Write("form.pdf", AnnotatedPdf(TPdfAnnot::FilledField))), "");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage shot = view.grab().toImage();
            int yellow = 0;
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2)
                    if (Near(shot.pixel(x, y), kYellow)) ++yellow;
            return yellow > 100;
        },
        60000));
}

TEST_F(PdfViewTest, SaysWhyADocumentCannotBeShown) {
    const struct {
        const char* name;
        QString path;
        const char* why;
    } cases[] = {
        {"not a PDF", Write("page.pdf", "<html>not found</html>"),
         "the document cannot be read as PDF"},
        {"no such file", dir.filePath("missing.pdf"), "the file cannot be read"},
    };
    TPdfView view;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A document shown before goes: nothing stale stays under the message.
        ASSERT_EQ(Load(view, Write("ok.pdf", AnnotatedPdf(TPdfAnnot::Square))), "");
        const auto why = Load(view, c.path);
        ASSERT_TRUE(why.has_value());
        EXPECT_TRUE(why->startsWith(QLatin1String(c.why))) << why->toStdString();
        EXPECT_EQ(view.document()->pageCount(), 0);
    }
}

TEST_F(PdfViewTest, ANewerDocumentWins) {
    TPdfView view;
    int firstDone = 0;
    std::optional<QString> secondWhy;
    view.Load(Write("a.pdf", AnnotatedPdf(TPdfAnnot::Square)),
              [&](const QString&) { ++firstDone; });
    view.Load(Write("b.pdf", AnnotatedPdf(TPdfAnnot::CheckBoxOn)),
              [&](const QString& w) { secondWhy = w; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondWhy.has_value(); }, 60000));
    EXPECT_EQ(*secondWhy, "");
    EXPECT_FALSE(view.Loading());
    EXPECT_EQ(firstDone, 0);
    const QImage page = Page(view);
    EXPECT_TRUE(Near(page.pixel(65, 85), kBlue));
    EXPECT_TRUE(Near(page.pixel(330, 220), kWhite));

    // Closed while one is read: its done never comes, the view stays empty.
    view.Load(Write("c.pdf", AnnotatedPdf(TPdfAnnot::Square)),
              [&](const QString&) { ++firstDone; });
    view.Close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.Loading(); }, 60000));
    QTest::qWait(0);
    EXPECT_EQ(firstDone, 0);
    EXPECT_EQ(view.document()->pageCount(), 0);
}

// The view's end, as when the viewer closes, does not wait for a document still being read
// (qpdf takes seconds over a large one): here the worker waits in a pipe that is written
// only once the view has gone.
TEST_F(PdfViewTest, EndsWithoutWaitingForARead) {
    const QString pipe = dir.filePath("slow.pdf");
    ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    std::mutex m;
    std::condition_variable cv;
    bool viewGone = false, gaveUp = false;
    std::thread writer([&] {
        std::unique_lock<std::mutex> lock(m);
        // A view that waits for its worker returns only after this gives up.
        gaveUp = !cv.wait_for(lock, std::chrono::seconds(60), [&] { return viewGone; });
        lock.unlock();
        std::ofstream(pipe.toStdString(), std::ios::binary) << AnnotatedPdf(TPdfAnnot::Square);
    });
    int done = 0;
    {
        TPdfView view;
        view.Load(pipe, [&](const QString&) { ++done; });
        EXPECT_TRUE(view.Loading());
    }
    {
        const std::lock_guard<std::mutex> lock(m);
        viewGone = true;
    }
    cv.notify_all();
    writer.join();
    EXPECT_FALSE(gaveUp) << "the view's end waited for its worker";
    EXPECT_TRUE(QTest::qWaitFor([] { return !KeptTasksRemain(); }, 60000));
    EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace krv
