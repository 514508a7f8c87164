#pragma once

// A form on screen for the input-row tests: one root with one section of the test's rows, shown
// by a dialog on a navigation controller in the key window, under a temporary documents folder.

#include "fixtures/TemporaryFolder.h"
#include "forms/DialogViewController.h"
#include "forms/FormRoot.h"
#include "forms/FormSection.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/testing/UITestDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class InputFormFixture : public testing::Test {
protected:
    void SetUp() override
    {
        folder.emplace("calyxo-forms");
        home = folder->Path();
    }

    void TearDown() override
    {
        Dismiss();
        folder.reset();
    }

    // Takes the form off the screen and releases it.
    void Dismiss()
    {
        driver.Run([&] {
            if (root)
                root->Release();
            window.reset();
            nav.reset();
            dialog.reset();
            root.reset();
            section.reset();
            table = nullptr;
        });
    }

    // Shows the rows as the one section of a form.
    void Show(std::vector<std::shared_ptr<FormElement>> rows)
    {
        driver.Run([&] {
            root = std::make_shared<FormRoot>(std::string("Form"));
            section = std::make_shared<FormSection>();
            for (auto& row : rows)
                section->AddRow(row);
            root->AddSection(section);
            dialog = std::make_shared<DialogViewController>(root);
            nav = std::make_shared<platform::UINavigationController>(dialog);
            window = std::make_shared<platform::UIWindow>(platform::CGRectMake(0, 0, 320, 480));
            window->addSubview(nav->view().Shared());
            window->makeKeyAndVisible();
            dialog->view();
            table = dialog->FormTable();
            table->reloadData();
        });
    }

    // The cell of the row now on screen.
    platform::Ref<platform::UITableViewCell> Cell(int row)
    {
        return driver.Run([&] {
            return table->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0));
        });
    }

    void TapRow(int row) { driver.TapRow(table, platform::NSIndexPath::indexPathForRow(row, 0)); }

    platform::Ref<platform::UIViewController> TopScreen()
    {
        return driver.Run([&] { return nav->topViewController(); });
    }

    std::optional<fixtures::TemporaryHome> folder;
    std::filesystem::path home;
    platform::UITestDriver driver;
    std::shared_ptr<FormRoot> root;
    std::shared_ptr<FormSection> section;
    std::shared_ptr<DialogViewController> dialog;
    std::shared_ptr<platform::UINavigationController> nav;
    std::shared_ptr<platform::UIWindow> window;
    platform::Ref<platform::UITableView> table;
};
