/*
 * Provides a fixture that shows a FormRoot in a DialogViewController pushed on a navigation
 * controller over a plain home screen, plus a helper that builds a root of one section. Show must
 * be called first: it fills nav, dialog and table, which Cell and TapRow then use. Every UI call
 * goes through driver, so it runs where the driver does its UI work.
 */
#pragma once

#include "forms/DialogViewController.h"
#include "forms/FormRoot.h"
#include "forms/FormSection.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

// A form shown the way the program shows one: a dialog pushed over a home screen on a
// navigation controller, driven from the test's thread.
struct FormScreen : testing::Test {
    platform::UITestDriver driver;
    std::shared_ptr<platform::UIViewController> home
        = std::make_shared<platform::UIViewController>();
    std::shared_ptr<platform::UINavigationController> nav;
    std::shared_ptr<DialogViewController> dialog;
    platform::Ref<platform::UITableView> table;

    void Show(const std::shared_ptr<FormRoot>& root, bool pushed = true)
    {
        driver.Run([&] {
            nav = std::make_shared<platform::UINavigationController>(home);
            // Asks for the navigation controller's view so that it is loaded before the dialog is
            // pushed.
            nav->view();
            dialog = std::make_shared<DialogViewController>(root, pushed);
            nav->pushViewController(dialog, false);
            // Kept so tests can query the dialog's table directly.
            table = dialog->FormTable();
        });
    }

    platform::Ref<platform::UITableViewCell> Cell(int row, int section = 0)
    {
        return driver.Run([&] {
            return table->cellForRowAtIndexPath(
                platform::NSIndexPath::indexPathForRow(row, section));
        });
    }

    void TapRow(int row, int section = 0)
    {
        driver.TapRow(table, platform::NSIndexPath::indexPathForRow(row, section));
    }
};

// A root of one section holding the rows.
inline std::shared_ptr<FormRoot> OneSectionForm(
    std::initializer_list<std::shared_ptr<FormElement>> rows,
    std::shared_ptr<ChoiceGroup> group = nullptr)
{
    // With a group the result is a choice root; without one it is a plain root, both captioned
    // "Form".
    auto root = group ? std::make_shared<FormRoot>("Form", std::move(group))
                      : std::make_shared<FormRoot>("Form");
    auto section = std::make_shared<FormSection>();
    for (const auto& row : rows)
        section->AddRow(row);
    root->AddSection(section);
    return root;
}
