/*
 * Confines a web view to the shell's own origin and trims its context menu, through three signal
 * handlers that apply_page_policy() connects. A navigation or new-window request is classified by
 * its URI: an own-origin navigation is left to WebKit, a mailto URI goes to the desktop
 * asynchronously, and whatever is not left to WebKit is ignored in the view. The menu handler
 * edits WebKit's proposed menu in place before it is shown. The handlers take no user data and
 * keep no state between calls.
 */
#include "backend/gtk/page_policy.hpp"

#include <glib.h>

#include <string>
#include <string_view>
#include <vector>

#include "backend/gtk/gtk_thread.hpp"
#include "backend/gtk/web_context.hpp"
#include "gobject_ptr.hpp"
#include "vexil/log.hpp"

namespace vexil::gtk {
namespace {

constexpr std::string_view kLogTarget = "vexil::gtk";

enum class Navigation {
    Allow,   // stays on the shell's own origin
    MailTo,  // handed to the desktop's mail handler, refused in the view
    Refuse,  // anything else
};

// What to do with a navigation of a page (or a new-window request) to `uri`.
Navigation classify_navigation(std::string_view uri) {
    const std::string text(uri);
    GUri* const parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    // An empty or relative URI fails to parse without a base, so it ends up here as well.
    if (parsed == nullptr) return Navigation::Refuse;
    const std::string_view scheme = g_uri_get_scheme(parsed);
    const char* const host = g_uri_get_host(parsed);
    // The port must be absent, not merely a default one: with kScheme, //localhost/a passes, while
    // //localhost:80/a and //user@localhost/a do not. The host is compared without regard to case.
    const bool own = scheme == kScheme && host != nullptr &&
                     g_ascii_strcasecmp(host, "localhost") == 0 && g_uri_get_port(parsed) == -1 &&
                     g_uri_get_userinfo(parsed) == nullptr;
    const bool mail = g_ascii_strcasecmp(g_uri_get_scheme(parsed), "mailto") == 0;
    // `scheme` and `host` point into `parsed`, so the verdicts are stored as plain bools before it
    // is freed.
    g_uri_unref(parsed);
    if (own) return Navigation::Allow;
    if (mail) return Navigation::MailTo;
    return Navigation::Refuse;
}

void on_mail_handler_done(GObject*, GAsyncResult* result, gpointer) {
    GError* raw = nullptr;
    // Runs later from the main loop, when the view that asked may be gone; it therefore relies on
    // nothing but the result. A failure is logged and goes no further.
    if (!g_app_info_launch_default_for_uri_finish(result, &raw)) {
        const GErrorPtr error(raw);
        log(Level::Warn, kLogTarget,
            std::string("cannot open the mail handler: ") + error->message);
    }
}

void open_mail_handler(const char* uri) {
    GdkAppLaunchContext* const launch =
        gdk_display_get_app_launch_context(gdk_display_get_default());
    g_app_info_launch_default_for_uri_async(uri, G_APP_LAUNCH_CONTEXT(launch), nullptr,
                                            &on_mail_handler_done, nullptr);
    // The display hands out a new reference to the launch context, which is given up here once the
    // launch has been started.
    g_object_unref(launch);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    VEXIL_ASSERT_GTK_THREAD();
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // Other decisions, such as those about a response, are left to WebKit's default handling;
        // the cast below is valid only for the two action types.
        return FALSE;
    }
    WebKitNavigationAction* const action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* const uri =
        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A missing URI is classified as empty text and so refused. That also means `uri` is not null
    // in the MailTo case.
    switch (classify_navigation(uri != nullptr ? uri : "")) {
        case Navigation::Allow:
            // A page opens no new windows; only navigation within its own window goes ahead.
            if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
            break;
        case Navigation::MailTo:
            open_mail_handler(uri);
            break;
        case Navigation::Refuse:
            break;
    }
    // Everything that breaks out of the switch is cancelled here, a mail link included, so the
    // current page stays in place. Returning TRUE tells WebKit that the decision has been made.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Returning null gives WebKit no view to open, so a new window is denied here too, independently
// of the policy decision.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// A list of what may stay: an action not named here, such as reload or opening a link, counts as
// not editing and is dropped from the menu.
bool is_editing(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
        case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
        case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
        case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
        case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
        case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
        case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
            return true;
        default:
            return false;
    }
}

// Only a text field gets a menu, with just the editing items WebKit proposes (cut, copy, paste,
// input methods, spelling, ...). A page that cancels contextmenu itself never gets here.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult* hit, gpointer) {
    VEXIL_ASSERT_GTK_THREAD();
    // TRUE suppresses the menu altogether; FALSE lets WebKit show it as it now stands.
    if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;
    // Separators are kept only between two kept items.
    std::vector<WebKitContextMenuItem*> drop;
    // The last separator passed since a kept item, still waiting for another kept item to justify
    // it.
    WebKitContextMenuItem* separator = nullptr;
    bool kept_any = false;
    for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
        auto* const item = static_cast<WebKitContextMenuItem*>(node->data);
        if (webkit_context_menu_item_is_separator(item)) {
            // Drops a separator that would lead the menu or follow another with nothing kept
            // between. Cut, separator, Reload, separator, Paste comes out as Cut, separator,
            // Paste: the second separator goes because the first is still waiting.
            if (!kept_any || separator != nullptr) {
                drop.push_back(item);
            } else {
                separator = item;
            }
        } else if (is_editing(webkit_context_menu_item_get_stock_action(item))) {
            kept_any = true;
            separator = nullptr;
        } else {
            drop.push_back(item);
        }
    }
    // Nothing kept came after this one, so it would end the menu.
    if (separator != nullptr) drop.push_back(separator);
    // Removed only after the walk, because removing an item changes the list being walked.
    for (WebKitContextMenuItem* const item : drop) webkit_context_menu_remove(menu, item);
    // With no editing item left, an empty menu would remain, so it is suppressed instead.
    return kept_any ? FALSE : TRUE;
}

}  // namespace

// Connect before the view loads its first page, since a navigation decided earlier would not pass
// through these handlers.
void apply_page_policy(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace vexil::gtk
