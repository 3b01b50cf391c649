// The window's description as both front ends read it: every component named where a screen reader
// needs a name, the links between labels and fields, the option groups, and the view's description
// following each option.

#include "Description.h"
#include "Layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Labels are read as their text; every other component has a German name of its own.
TEST(DescriptionTest, NamesEveryComponentButTheLabels) {
    for (const Component& component : Components) {
        SCOPED_TRACE(std::string(component.name));
        const ComponentDescription description = describe(component.name);
        EXPECT_EQ(description.accessibleName.empty(), component.kind == ComponentKind::Label);
    }
}

// Each label that names a control names an existing one of the kinds a label can name, and no two
// labels name the same one.
TEST(DescriptionTest, LabelsNameFieldsAndTheSpeedBar) {
    std::set<std::string_view> named;
    for (const Component& component : Components) {
        const std::string_view field = describe(component.name).labels;
        if (field.empty())
            continue;
        SCOPED_TRACE(std::string(component.name));
        EXPECT_EQ(component.kind, ComponentKind::Label);
        const Component* target = findComponent(field);
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(target->kind == ComponentKind::Edit ||
                    target->kind == ComponentKind::ScrollBar);
        EXPECT_TRUE(named.insert(field).second) << "named twice: " << field;
    }
    EXPECT_EQ(named.size(), 4u);
}

// The radio buttons of one panel form one group, named as the panel's heading; the date fields take
// no typing, the hour field does.
TEST(DescriptionTest, GroupsFollowTheirPanelsAndOnlyTheDateIsReadOnly) {
    for (const Component& component : Components) {
        SCOPED_TRACE(std::string(component.name));
        const ComponentDescription description = describe(component.name);
        if (component.kind == ComponentKind::RadioButton) {
            const std::string_view heading = describe(component.parent).labelledBy;
            ASSERT_FALSE(heading.empty());
            EXPECT_EQ(description.group, findComponent(heading)->text);
        } else {
            EXPECT_TRUE(description.group.empty());
        }
        const bool date =
            component.name == "Edit2" || component.name == "Edit3" || component.name == "Edit4";
        EXPECT_EQ(description.readOnly, date);
    }
}

// Each option changes the view's description, and each of the four choices of moons reads
// differently.
TEST(DescriptionTest, ViewDescriptionFollowsEveryOption) {
    std::set<std::string> texts;
    for (int bits = 0; bits < 16; ++bits) {
        const ViewOptions options{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0,
                                  (bits & 8) != 0};
        texts.insert(viewDescription(options));
    }
    EXPECT_EQ(texts.size(), 16u);
    EXPECT_NE(viewDescription({true, true, true, false}).find("Nur der blaue Ring"),
              std::string::npos);
    EXPECT_NE(viewDescription({true, false, false, true}).find("Nur der rote Ring"),
              std::string::npos);
}

// Every option has one control: a check box ticked for it, or two option buttons of one group, one
// selected while it holds and one while it does not; no control shows two options.
TEST(DescriptionTest, EachOptionHasItsControls) {
    std::set<std::string_view> used;
    for (const OptionControl& control : OptionControls) {
        SCOPED_TRACE(std::string(control.set));
        const Component* set = findComponent(control.set);
        const Component* cleared = findComponent(control.cleared);
        ASSERT_NE(set, nullptr);
        ASSERT_NE(cleared, nullptr);
        EXPECT_EQ(set->kind, cleared->kind);
        if (set->kind == ComponentKind::RadioButton) {
            EXPECT_NE(control.set, control.cleared);
            EXPECT_EQ(describe(control.set).group, describe(control.cleared).group);
            EXPECT_TRUE(used.insert(control.cleared).second);
        } else {
            EXPECT_EQ(set->kind, ComponentKind::CheckBox);
            EXPECT_EQ(control.set, control.cleared);
        }
        EXPECT_TRUE(used.insert(control.set).second) << "shows two options";
        EXPECT_EQ(&optionControlOf(control.option), &control);
    }
    for (const Component& component : Components) {
        if (component.kind == ComponentKind::RadioButton ||
            component.kind == ComponentKind::CheckBox) {
            EXPECT_TRUE(used.count(component.name)) << component.name << " shows no option";
        }
    }
    // As the window starts: the controls checked at start show the default options.
    EXPECT_EQ(
        optionsShownBy([](std::string_view name) { return findComponent(name)->checkedAtStart; }),
        ViewOptions{});
}

} // namespace
