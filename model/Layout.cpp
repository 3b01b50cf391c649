#include "Layout.h"

std::optional<LayoutRect> clientRect(std::string_view name) {
    const Component* component = findComponent(name);
    if (component == nullptr)
        return std::nullopt;
    LayoutRect rect = component->geometry;
    if (component->parent != "Form1") {
        const std::optional<LayoutRect> parent = clientRect(component->parent);
        rect.left += parent->left;
        rect.top += parent->top;
    }
    return rect;
}
