#include "Layout.h"

#include <cmath>

int layoutSpan(int devicePixels, double ratio) {
    if (ratio <= 0)
        return devicePixels;
    // The tolerance keeps a whole quotient that floating point misses by a rounding error from
    // growing by a unit.
    return static_cast<int>(std::ceil(devicePixels / ratio - 1e-6));
}

std::optional<LayoutRect> clientRect(std::string_view name, double ratio) {
    const Component* component = findComponent(name);
    if (component == nullptr)
        return std::nullopt;
    LayoutRect rect = component->geometry;
    // The view keeps its 640 x 640 layout units at every ratio, as every component keeps its own;
    // each frame pixel is then a block of whole device pixels (paintViewArea).
    const int viewSpan = ViewSize;
    if (name == "Panel1" || component->parent == "Panel1") {
        rect.width = viewSpan;
        rect.height = viewSpan;
    }
    if (name == "Panel2") {
        const LayoutRect view = findComponent("Panel1")->geometry;
        rect.left = view.left + viewSpan + ViewGap;
    }
    if (component->parent != "Form1") {
        const std::optional<LayoutRect> parent = clientRect(component->parent, ratio);
        rect.left += parent->left;
        rect.top += parent->top;
    }
    return rect;
}
