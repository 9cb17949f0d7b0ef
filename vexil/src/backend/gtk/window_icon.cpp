#include "backend/gtk/window_icon.hpp"

#include <cstddef>

namespace vexil::gtk {

GObjectPtr<GdkPixbuf> icon_pixbuf(const Icon& icon) {
    constexpr std::uint32_t kMaxSide = 4096;
    if (icon.width == 0 || icon.height == 0 || icon.width > kMaxSide || icon.height > kMaxSide) {
        return nullptr;
    }
    const std::size_t stride = std::size_t{icon.width} * 4;
    const std::size_t size = stride * icon.height;
    if (icon.rgba.size() < size) return nullptr;
    // The icon's bytes belong to the caller; the pixbuf keeps its own copy for as long as GTK
    // holds it as the default icon.
    GBytes* const bytes = g_bytes_new(icon.rgba.data(), size);
    auto pixbuf = adopt(
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(stride)));
    g_bytes_unref(bytes);
    return pixbuf;
}

}  // namespace vexil::gtk
