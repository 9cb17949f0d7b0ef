#pragma once
#include <string_view>

namespace vexil::gtk {

enum class Navigation {
    Allow,   // stays on the shell's own origin
    MailTo,  // handed to the desktop's mail handler, refused in the view
    Refuse,  // anything else
};

// What to do with a navigation of a page (or a new-window request) to `uri`.
Navigation classify_navigation(std::string_view uri);

}  // namespace vexil::gtk
