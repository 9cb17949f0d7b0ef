/*
 * Filters the context menu WebKit proposes, in place. Outside editable content the handler stops
 * at once; otherwise it walks the items, collects those to remove and takes them out after the
 * walk. The stock action of an item decides whether it stays, and the return value whether WebKit
 * shows the rest.
 */
#include "backend/gtk/context_menu.hpp"

#include <vector>

#include "backend/gtk/gtk_thread.hpp"

namespace vexil::gtk {
namespace {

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
        // Actions not listed above are dropped, custom items included.
        default:
            return false;
    }
}

}  // namespace

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult* hit, gpointer) {
    VEXIL_ASSERT_GTK_THREAD();
    // TRUE marks the signal as handled, so WebKit shows no menu.
    if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;
    // Separators are kept only between two kept items.
    std::vector<WebKitContextMenuItem*> drop;
    // The kept separator that still waits for a kept item after it; one left waiting at the end is
    // dropped.
    WebKitContextMenuItem* separator = nullptr;
    bool kept_any = false;
    for (GList* node = webkit_context_menu_get_items(menu); node != nullptr; node = node->next) {
        auto* const item = static_cast<WebKitContextMenuItem*>(node->data);
        if (webkit_context_menu_item_is_separator(item)) {
            // Copy, separator, Reload, separator, Paste becomes Copy, separator, Paste: the second
            // separator finds the first still waiting.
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
    if (separator != nullptr) drop.push_back(separator);
    // Removing an item changes the list, so it must wait until the walk is over.
    for (WebKitContextMenuItem* const item : drop) webkit_context_menu_remove(menu, item);
    return kept_any ? FALSE : TRUE;
}

}  // namespace vexil::gtk
