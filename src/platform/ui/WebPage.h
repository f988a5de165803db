#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Geometry.h"

namespace gfx {
class Context;
class Image;
}  // namespace gfx

namespace ui {

// A link on a laid-out page: what it reads, where it goes (resolved) and where it lies.
struct WebLink {
    std::string text;
    std::string url;
    gfx::Rect frame;
};

// One HTML page with its CSS, laid out and drawn by litehtml over gfx (the layout engine stays
// in WebPage.cpp). No script runs. Images are asked for by URL and handed in when they arrive;
// a page from a file may read files in its own folder, others may not read files at all.
class WebPage {
  public:
    // Pages past this size, or nested deeper than kMaxDepth, are not laid out.
    static constexpr std::size_t kMaxBytes = 1024 * 1024;
    static constexpr int kMaxDepth = 200;
    static constexpr std::size_t kMaxImages = 64;

    // A page for `html` whose address is `url` (relative links and images resolve against it);
    // none when the page is too large or too deeply nested.
    static std::unique_ptr<WebPage> parse(std::string_view html, const std::string& url);
    ~WebPage();
    WebPage(const WebPage&) = delete;
    WebPage& operator=(const WebPage&) = delete;

    // Lays the page out for a width; returns its height.
    double layout(double width);
    double height() const;
    void draw(gfx::Context& ctx, const gfx::Rect& visible) const;

    // Image URLs the page uses that are still to be loaded (each asked for once).
    std::vector<std::string> takeImageRequests();
    // An image arrived (none: it could not be had); lay the page out again after.
    void setImage(const std::string& url, std::shared_ptr<gfx::Image> image);

    std::string title() const;
    // The visible text, a line per block, and the links in document order.
    std::vector<std::string> texts() const;
    std::vector<WebLink> links() const;
    // The link under a point of the page, resolved.
    std::optional<std::string> linkAt(gfx::Point p);

    // Resolves a reference against a base address.
    static std::string resolve(const std::string& base, const std::string& reference);

    struct Impl;

  private:
    explicit WebPage(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui
