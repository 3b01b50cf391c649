#include "Accessibility.h"

#include "Description.h"
#include "Layout.h"
#include "Toolkit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace {

// Qt would report the panels as borders and the picture boxes and the drawing area as plain
// widgets; they are groups and graphics.
QAccessibleInterface* roleOf(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1StringView("Panel"))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    if (className == QLatin1StringView("PictureBox") || className == QLatin1StringView("PaintBox"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    return nullptr;
}

template <typename Widget = QWidget> Widget* named(const QWidget& window, std::string_view name) {
    auto* widget = window.findChild<Widget*>(toQString(name));
    Q_ASSERT(widget);
    return widget;
}

bool isChecked(const QWidget& window, std::string_view name) {
    return named<QAbstractButton>(window, name)->isChecked();
}

void describeView(const QWidget& window) {
    const ViewOptions options{isChecked(window, "RadioButton1"), isChecked(window, "RadioButton4"),
                              isChecked(window, "CheckBox1"), isChecked(window, "CheckBox2")};
    const QString text = toQString(viewDescription(options));
    QWidget* view = named(window, "PaintBox1");
    if (view->accessibleDescription() != text)
        view->setAccessibleDescription(text);
}

} // namespace

void describeForAssistiveTechnology(QWidget& window) {
    static const bool rolesInstalled = (QAccessible::installFactory(&roleOf), true);
    (void)rolesInstalled;

    for (const Component& component : Components) {
        const ComponentDescription description = describe(component.name);
        QWidget* widget = named(window, component.name);
        if (!description.accessibleName.empty())
            widget->setAccessibleName(toQString(description.accessibleName));
        if (!description.description.empty())
            widget->setAccessibleDescription(toQString(description.description));
        if (!description.labels.empty())
            named<QLabel>(window, component.name)->setBuddy(named(window, description.labels));
    }

    // Each option group's state shows in one of its buttons, which toggles with every change.
    describeView(window);
    QWidget* view = named(window, "PaintBox1");
    for (const std::string_view option : {"RadioButton1", "RadioButton3", "CheckBox1", "CheckBox2"})
        QObject::connect(named<QAbstractButton>(window, option), &QAbstractButton::toggled, view,
                         [&window] { describeView(window); });
}
