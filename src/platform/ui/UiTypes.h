#pragma once

#include <cstdint>

// Small value types shared by the views and controls.
namespace ui {

enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Which margins and sizes follow the superview when it is resized.
struct Autoresizing {
    static constexpr unsigned None = 0;
    static constexpr unsigned FlexibleLeftMargin = 1 << 0;
    static constexpr unsigned FlexibleWidth = 1 << 1;
    static constexpr unsigned FlexibleRightMargin = 1 << 2;
    static constexpr unsigned FlexibleTopMargin = 1 << 3;
    static constexpr unsigned FlexibleHeight = 1 << 4;
    static constexpr unsigned FlexibleBottomMargin = 1 << 5;
};

// Control events, a bit mask as on the device.
struct ControlEvent {
    static constexpr std::uint32_t TouchDown = 1u << 0;
    static constexpr std::uint32_t TouchDownRepeat = 1u << 1;
    static constexpr std::uint32_t TouchDragInside = 1u << 2;
    static constexpr std::uint32_t TouchDragOutside = 1u << 3;
    static constexpr std::uint32_t TouchDragEnter = 1u << 4;
    static constexpr std::uint32_t TouchDragExit = 1u << 5;
    static constexpr std::uint32_t TouchUpInside = 1u << 6;
    static constexpr std::uint32_t TouchUpOutside = 1u << 7;
    static constexpr std::uint32_t TouchCancel = 1u << 8;
    static constexpr std::uint32_t ValueChanged = 1u << 12;
    static constexpr std::uint32_t EditingDidBegin = 1u << 16;
    static constexpr std::uint32_t EditingChanged = 1u << 17;
    static constexpr std::uint32_t EditingDidEnd = 1u << 18;
    static constexpr std::uint32_t EditingDidEndOnExit = 1u << 19;
    static constexpr std::uint32_t AllTouchEvents = 0x00000FFFu;
    static constexpr std::uint32_t AllEditingEvents = 0x000F0000u;
    static constexpr std::uint32_t ApplicationReserved = 0x0F000000u;
    static constexpr std::uint32_t SystemReserved = 0xF0000000u;
    static constexpr std::uint32_t AllEvents = 0xFFFFFFFFu;
};

// Control states; Normal is the absence of the others.
struct ControlState {
    static constexpr unsigned Normal = 0;
    static constexpr unsigned Highlighted = 1 << 0;
    static constexpr unsigned Disabled = 1 << 1;
    static constexpr unsigned Selected = 1 << 2;
};

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

// What setting a property from a layout file or stylesheet came to.
enum class PropertyResult { Ok, Unknown, BadValue };

}  // namespace ui
