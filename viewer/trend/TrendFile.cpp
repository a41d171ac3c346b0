/*
 * Reads and writes trend definition files as XML through Qt's stream reader and writer.
 * ReadTrendFile checks the size and prolog, then requires the root element. It passes the first
 * element of each known name to a section reader that supplies defaults and range checks, and it
 * skips the rest. Finally it reads on to the end, so a document that is not well-formed fails even
 * after its data was taken. WriteTrendFile writes the same elements in a fixed order and removes
 * characters XML cannot hold, so the writer's output can be read back.
 */
#include "TrendFile.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

#include "NumberText.h"
#include "TrendWindow.h"

namespace krv {

namespace {

// An absent attribute, or a text ParseNumber cannot read, gives def, and so does a result that is
// not finite.
double DecimalAttr(const QXmlStreamAttributes& attrs, const char* name, double def) {
    if (!attrs.hasAttribute(QLatin1String(name))) return def;
    double v = 0.0;
    const QByteArray text = attrs.value(QLatin1String(name)).toUtf8();
    // Infinities and NaN would poison every range computed from the value.
    if (!ParseNumber(std::string_view(text.constData(), static_cast<size_t>(text.size())), v) ||
        !std::isfinite(v)) {
        return def;
    }
    return v;
}

// A single-precision size; one that does not fit a float keeps the default.
float SizeAttr(const QXmlStreamAttributes& attrs, const char* name, float def) {
    // Example: "1e300" is finite as a double but becomes infinity as a float, so the size stays at
    // def (12).
    const double v = DecimalAttr(attrs, name, def);
    const float f = static_cast<float>(v);
    return std::isfinite(f) ? f : def;
}

int IntegerText(QStringView text, int def) {
    bool ok = false;
    // Surrounding blanks are ignored and the base is fixed at 10: " 7 " gives 7, while "7.5" or an
    // empty text gives def.
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : def;
}

int IntegerAttr(const QXmlStreamAttributes& attrs, const char* name, int lo, int hi) {
    // An absent attribute reads as an empty text and gives 0. A value outside lo..hi also becomes
    // 0 rather than the nearer bound: Color 12 gives 0.
    const int v = IntegerText(attrs.value(QLatin1String(name)), 0);
    return v < lo || v > hi ? 0 : v;
}

std::string TextAttr(const QXmlStreamAttributes& attrs, const char* name) {
    // The text is not cut, unlike ShownAttr.
    return attrs.value(QLatin1String(name)).toString().toStdString();
}

// A text that is shown: cut to kMaxTrendText characters, never inside a surrogate pair.
std::string ShownAttr(const QXmlStreamAttributes& attrs, const char* name) {
    QStringView v = attrs.value(QLatin1String(name));
    // Example: with 300 characters where the 256th is a high surrogate, n drops to 255, so the
    // pair is dropped whole rather than split.
    if (v.size() > kMaxTrendText) {
        qsizetype n = kMaxTrendText;
        if (v[n - 1].isHighSurrogate()) --n;
        v = v.first(n);
    }
    return v.toString().toStdString();
}

void ReadEntire(QXmlStreamReader& xml, TTrendEntire& e) {
    const QXmlStreamAttributes a = xml.attributes();
    e.fTitle = ShownAttr(a, "Title");
    e.fTitleFontSize = SizeAttr(a, "TitleFontSize", 12.0f);
    e.fLineWeight = DecimalAttr(a, "LineWeight", 1.0);
    e.fUnitFontSize = SizeAttr(a, "UnitFontSize", 12.0f);
    // Only the attributes count, and this moves the reader past the element's end, skipping any
    // children.
    xml.skipCurrentElement();
}

TTrendItem ReadItem(const QXmlStreamAttributes& a) {
    TTrendItem pen;
    SetCaption(pen, ShownAttr(a, "Caption"));
    pen.fTag = TextAttr(a, "Tag");
    // Each enumerator is checked against its own end marker, and an unknown number becomes the
    // first enumerator.
    pen.fChartType = static_cast<TChartType>(IntegerAttr(a, "ChartType", 0, ctEnd - 1));
    pen.fMarkerType = static_cast<TChartMarker>(IntegerAttr(a, "ChartMarker", 0, cmEnd - 1));
    pen.fColor = IntegerAttr(a, "Color", 0, 9);
    pen.fUnit = ShownAttr(a, "Unit");
    pen.fMax = DecimalAttr(a, "Max", 100.0);
    pen.fMin = DecimalAttr(a, "Min", 0.0);
    // Min and Max given in the wrong order are swapped: Max 0 and Min 100 give 0..100.
    if (pen.fMax < pen.fMin) std::swap(pen.fMax, pen.fMin);
    return pen;
}

void ReadItems(QXmlStreamReader& xml, std::vector<TTrendItem>& items) {
    // The loop ends at the Items end tag, or on a reader error that ReadTrendFile reports after
    // its own loop. Pens beyond kMaxPens are skipped.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Item") && items.size() < size_t{kMaxPens})
            items.push_back(ReadItem(xml.attributes()));
        // This runs after a pen is read too, because ReadItem takes only the attributes and the
        // reader must leave the element.
        xml.skipCurrentElement();
    }
}

// The text of an element that must hold text only; false (reader in error) otherwise.
bool ReadTextOnly(QXmlStreamReader& xml, QString& text) {
    // A child element puts the reader into an error state, and every caller then stops the read.
    text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    return !xml.hasError();
}

bool ReadTrendItemList(QXmlStreamReader& xml, std::vector<std::string>& lines) {
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("TrendItem")) {
            xml.skipCurrentElement();
            continue;
        }
        QString text;
        if (!ReadTextOnly(xml, text)) return false;
        // Empty entries are dropped, just as the writer leaves them out.
        if (!text.isEmpty()) lines.push_back(text.toStdString());
    }
    return !xml.hasError();
}

// Characters XML 1.0 cannot hold would make the written file unreadable: they are left out.
QString XmlSafe(QString s) {
    s.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        // Tab, line feed and carriage return stay. Other control characters below U+0020, and
        // U+FFFE and U+FFFF, are removed.
        return (u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF;
    });
    return s;
}

// The reader's error with its line, as a reason for the user.
std::string XmlError(const QXmlStreamReader& xml) {
    return xml.errorString().toStdString() + " (line " + std::to_string(xml.lineNumber()) + ")";
}

// The error pointer may be null, and then only false is returned.
bool Fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return false;
}

}  // namespace

bool ReadTrendFile(const QByteArray& bytes, TTrendDefinition& def, std::string* error) {
    // The definition is emptied first, so after a failure it holds only what this read took.
    def.Reset();
    if (error) error->clear();
    // The message shows the limit in MiB, which is 16 here.
    if (bytes.size() > kMaxTrendFileBytes)
        return Fail(error,
                    "the file is larger than " + std::to_string(kMaxTrendFileBytes >> 20) + " MiB");
    QXmlStreamReader xml(bytes);
    // The prolog: a document type could declare entities that expand without bound (and a
    // trend file has none), so it is refused before anything refers to one.
    while (!xml.atEnd() && !xml.isStartElement()) {
        // The loop reads prolog tokens up to the first start element and stops at a document type
        // declaration.
        if (xml.readNext() == QXmlStreamReader::DTD)
            return Fail(error, "the file declares a document type, which is not accepted");
    }
    if (xml.hasError()) return Fail(error, XmlError(xml));
    if (!xml.isStartElement() || xml.name() != QLatin1String("KorvaneTrend"))
        return Fail(error, "the file holds no \"KorvaneTrend\" element");
    // The first element of each name counts, as a lookup by name would find it.
    bool seenEntire = false, seenItems = false, seenList = false, seenRange = false;
    // Each known section is read once; a repeated or unknown element is skipped whole.
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("Entire") && !seenEntire) {
            seenEntire = true;
            ReadEntire(xml, def.fEntire);
        } else if (name == QLatin1String("Items") && !seenItems) {
            seenItems = true;
            ReadItems(xml, def.fItems);
        } else if (name == QLatin1String("TrendItemList") && !seenList) {
            seenList = true;
            if (!ReadTrendItemList(xml, def.fslTrendList)) return Fail(error, XmlError(xml));
        } else if (name == QLatin1String("Range") && !seenRange) {
            seenRange = true;
            QString text;
            if (!ReadTextOnly(xml, text)) return Fail(error, XmlError(xml));
            const int r = IntegerText(text, 0);
            // A range index outside 0..kRangeCount-1 becomes 0.
            def.fRange = r < 0 || r >= kRangeCount ? 0 : r;
        } else {
            xml.skipCurrentElement();
        }
    }
    if (xml.hasError()) return Fail(error, XmlError(xml));
    // The rest of the document must be well-formed too.
    while (!xml.atEnd()) xml.readNext();
    if (xml.hasError()) return Fail(error, XmlError(xml));
    return true;
}

QByteArray WriteTrendFile(const TTrendDefinition& def) {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("KorvaneTrend"));
    auto num = [](double v) { return QString::fromStdString(FormatGeneral(v)); };
    auto str = [](const std::string& s) { return XmlSafe(QString::fromStdString(s)); };

    xml.writeStartElement(QStringLiteral("Entire"));
    xml.writeAttribute(QStringLiteral("Title"), str(def.fEntire.fTitle));
    xml.writeAttribute(QStringLiteral("TitleFontSize"), num(def.fEntire.fTitleFontSize));
    xml.writeAttribute(QStringLiteral("LineWeight"), num(def.fEntire.fLineWeight));
    xml.writeAttribute(QStringLiteral("UnitFontSize"), num(def.fEntire.fUnitFontSize));
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("Items"));
    for (const TTrendItem& pen : def.fItems) {
        xml.writeStartElement(QStringLiteral("Item"));
        // fCaption0 is the full caption text, including any ";digits" suffix, so reading it back
        // through SetCaption rebuilds fCaption1 and the decimals.
        xml.writeAttribute(QStringLiteral("Caption"), str(pen.fCaption0));
        xml.writeAttribute(QStringLiteral("Tag"), str(pen.fTag));
        xml.writeAttribute(QStringLiteral("ChartType"), QString::number(int(pen.fChartType)));
        xml.writeAttribute(QStringLiteral("ChartMarker"), QString::number(int(pen.fMarkerType)));
        xml.writeAttribute(QStringLiteral("Color"), QString::number(pen.fColor));
        xml.writeAttribute(QStringLiteral("Unit"), str(pen.fUnit));
        xml.writeAttribute(QStringLiteral("Max"), num(pen.fMax));
        xml.writeAttribute(QStringLiteral("Min"), num(pen.fMin));
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("TrendItemList"));
    for (const std::string& line : def.fslTrendList) {
        // Empty lines are left out, matching the reader, which drops empty entries.
        if (!line.empty()) xml.writeTextElement(QStringLiteral("TrendItem"), str(line));
    }
    xml.writeEndElement();

    xml.writeTextElement(QStringLiteral("Range"), QString::number(def.fRange));
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

}  // namespace krv
