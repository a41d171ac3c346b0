#pragma once

#include <string>
#include <string_view>

namespace krv {

// A PDF document as PDF programs show it on screen. The page renderer draws page content
// only; this draws the appearances of the document's annotations into their pages: filled
// form fields (given appearances first when the form asks for new ones), notes, stamps,
// shapes and the like. Hidden ones and those not meant for the screen are left out.
//
// True with the new document in out when something was drawn in; false (out untouched) for
// a document without annotations, or one this step cannot read or write, which the page
// renderer then shows as it came.
bool FlattenAnnotations(std::string_view pdf, std::string& out);

}  // namespace krv
