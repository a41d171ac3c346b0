#pragma once

#include <string>
#include <vector>

namespace krv::test {

// One indirect object of a PDF file: its dictionary and, when not empty, its stream (whose
// /Length is added).
struct TPdfObject {
    std::string dict;
    std::string stream;
};

// A PDF file of these objects, numbered from 1 (object 1 is the catalog), with its
// cross-reference table.
std::string WritePdf(const std::vector<TPdfObject>& objects);

// What the annotated fixture page carries besides its page content (a blue 20 x 20 square
// at 10, 10 from the bottom left of a 400 x 300 page).
enum class TPdfAnnot {
    None,
    // A text field filled with "Filled", its appearance a light yellow box (fill 1 1 0.6) with
    // the value in black, at 50, 200 .. 250, 230.
    FilledField,
    // A text field holding "Typed" without an appearance, the form asking for new ones, at
    // 50, 200 .. 250, 230.
    FieldWithoutAppearance,
    // A check box that is on: its "on" appearance blue, its "off" one white, at 50, 200 ..
    // 80, 230.
    CheckBoxOn,
    // A square annotation drawn red at 300, 50 .. 360, 110.
    Square,
    // The same square, hidden (flag 2) and drawn green.
    HiddenSquare,
};

std::string AnnotatedPdf(TPdfAnnot annot);

// The same document as qpdf writes it with object and compressed streams (where no text
// of an object can be found by a plain search any more).
std::string WithObjectStreams(const std::string& pdf);

}  // namespace krv::test
