#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"

namespace ui {
class View;
}

namespace svc {

// Hands a file to another application: the open-in menu lists the installed applications that
// take the file's type identifier (InstalledApplications); choosing one hands the file over,
// with the annotation. Main thread.
class DocumentInteractionController
    : public std::enable_shared_from_this<DocumentInteractionController> {
  public:
    static constexpr const char* kMenuTitle = "Open in";
    static constexpr const char* kCancelTitle = "Cancel";

    static std::shared_ptr<DocumentInteractionController> interactionControllerWithURL(
        std::string fileURL);
    explicit DocumentInteractionController(std::string fileURL) : url_(std::move(fileURL)) {}

    const std::string& URL() const { return url_; }
    const std::string& UTI() const { return uti_; }
    void setUTI(std::string uti) { uti_ = std::move(uti); }
    const base::Value& annotation() const { return annotation_; }
    void setAnnotation(base::Value annotation) { annotation_ = std::move(annotation); }

    // Shows the menu in `view`; false (and nothing shown) when no application takes the file.
    bool presentOpenInMenuFromRect(const gfx::Rect& rect, const std::shared_ptr<ui::View>& view,
                                   bool animated);
    bool isMenuVisible() const { return menuVisible_; }

    // Told just before the menu shows.
    std::function<void()> willPresentOpenInMenu;

  private:
    std::string url_;
    std::string uti_;
    base::Value annotation_;
    bool menuVisible_ = false;
};

}  // namespace svc
