#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Error.h"

namespace ui {

class View;

// Named style classes from stylesheet files:
//   @primary: #fd7166;
//   /* comments */ Title, Subtitle { font-name: HelveticaNeue-Medium; font-size: 19;
//                                    font-color: @primary; text-align: center; }
// Later rules and later files override earlier ones; a rule for "Name~phone" or "Name~pad" adds
// to class Name on that device and wins. Properties: font-name, font-size, font-color
// (text-color), background-color, border-width, border-color, corner-radius, text-align, height,
// width, alpha, title-color, image (buttons and image views) and, for buttons, background-image
// (a package image name), title-insets and content-insets ("top left bottom right") and the
// selected state's selected-image, selected-background-image and selected-title-color.
class Stylesheet {
  public:
    using Properties = std::map<std::string, std::string>;

    static Stylesheet& shared();

    base::Status loadString(const std::string& text, const std::string& name = "stylesheet");
    base::Status loadFile(const std::string& path);
    // Queues a file that is read and parsed, in the order queued, before the stylesheet is
    // first read (or another file is loaded): a launch that shows no styled view never parses
    // it. Errors are logged then, as loadFile logs them.
    void loadFileWhenNeeded(const std::string& path);
    void clear();

    // The properties of a class, all files merged.
    Properties propertiesFor(const std::string& styleClass) const;
    bool hasClass(const std::string& styleClass) const;

    // Applies the class's properties to the view (unknown ones are logged and skipped).
    void apply(View& view, const std::string& styleClass) const;
    // Applies each view's styleClass below and including `root`.
    void applyRecursively(View& root) const;

  private:
    // Parsing fills the mutable tables: a queued file is parsed from the const readers.
    void loadPending() const;
    base::Status parse(const std::string& text, const std::string& name) const;
    base::Status parseFile(const std::string& path) const;

    // Filled from pending_ on first read, hence mutable.
    mutable std::map<std::string, Properties> classes_;
    mutable std::map<std::string, std::string> variables_;
    mutable std::vector<std::string> pending_;
};

}  // namespace ui
