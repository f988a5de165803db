/*
 * Finds where a view lies within an ancestor, and fits labels to their text. adjustFrameSize
 * measures the text and shrinks the frame around it according to the alignment;
 * adjustedLabelInFrame sets font and text first because that measurement depends on them. The
 * content heights are measured without changing the label.
 */
#include "qv/UIViewAdditions.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/TextLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

gfx::Point UIViewAdditions::subviewOrigin(const ui::View& ancestor, const ui::View& view) {
    gfx::Point p;
    if (!view.superview() || &view == &ancestor) return p;
    const ui::View* v = &view;
    std::shared_ptr<ui::View> keep;
    // Adds each frame origin on the way up and subtracts the offset of scrolling parents: y 20 in
    // a scroll view at y 64 scrolled by 50 gives 34. If the ancestor is not in the chain, the walk
    // ends at the topmost view.
    while (v != &ancestor && v->superview()) {
        p = p + v->frame().origin;
        // Holds a strong reference to the parent while the raw pointer v refers to it.
        keep = v->superview();
        if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(keep))
            p = p - scroll->contentOffset();
        v = keep.get();
    }
    return p;
}

void UIViewAdditions::adjustFrameSize(ui::Label& label) {
    gfx::Rect f = label.frame();
    label.setNumberOfLines(0);
    gfx::Size fit = label.sizeThatFits(f.size);
    double fw = fit.width, fh = fit.height;
    if (fw > f.width()) {
        double oneLine =
            gfx::boundingSize(label.text(), label.font(), f.width(), label.lineBreakMode(), 1)
                .height;
        gfx::Size all =
            gfx::boundingSize(label.text(), label.font(), f.width(), label.lineBreakMode(), 0);
        // Equal heights mean wrapping gains no second line, so the font is shrunk to the frame
        // width instead.
        if (oneLine == all.height) {
            label.setNumberOfLines(1);
            label.setMinimumScaleFactor(0);
            label.setAdjustsFontSizeToFitWidth(true);
            fw = f.width();
        } else {
            fw = all.width;
            fh = all.height;
        }
    }
    // The frame given is an upper limit: the label may become shorter, never taller.
    double height = std::min(fh, f.height());
    double x = f.x(), width = f.width();
    switch (label.textAlignment()) {
        case gfx::TextAlignment::Left:
            width = fw;
            break;
        case gfx::TextAlignment::Right:
            // Keeps the right edge in place: x 10, width 100 and text 60 wide give x 50; centring
            // gives x 30.
            x += f.width() - fw;
            width = fw;
            break;
        case gfx::TextAlignment::Center:
            x += std::floor((f.width() - fw) / 2);
            width = fw;
            break;
        default:
            break;
    }
    label.setFrame({x, f.y(), width, height});
}

std::shared_ptr<ui::Label> UIViewAdditions::adjustedLabelInFrame(gfx::Rect frame,
                                                                 const gfx::Font& font,
                                                                 gfx::Color color,
                                                                 const std::string& text) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setBackgroundColor(gfx::Color::clear());
    label->setFont(font);
    label->setTextColor(color);
    label->setText(text);
    adjustFrameSize(*label);
    return label;
}

double UIViewAdditions::contentHeight(const ui::Label& label) {
    return contentHeightForWidth(label, label.frame().width());
}

double UIViewAdditions::contentHeightForWidth(const ui::Label& label, double width) {
    if (label.text().empty()) return 0;
    double h = gfx::boundingSize(label.text(), label.font(), width).height;
    // Capped at 2000 points, however long the text is.
    return std::min(h, 2000.0);
}
