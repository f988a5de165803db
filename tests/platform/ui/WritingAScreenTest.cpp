// The example of "Writing a screen" in src/platform/ui/README.md, kept here so that it compiles
// and runs: change both together.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Bundle.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

// Keeps short notes after a workout. Its view comes from layouts/NotesViewController.json.
class NotesViewController : public ui::ViewController {
  public:
    std::string className() const override { return "NotesViewController"; }

    // The names the layout file may use; a required outlet the file lacks fails the load.
    void bindOutlets(ui::OutletBinder& b) override {
        b.outlet("countLabel", countLabel_);
        b.outlet("noteField", noteField_);
        b.action("save", this, &NotesViewController::save);
    }

    void viewDidLoad() override { setTitle("Notes"); }
    // Every time the screen shows, also when a pushed screen pops back to it.
    void viewWillAppear(bool) override {
        countLabel_->setText("Notes: " + std::to_string(notes_.size()));
    }

  private:
    void save() {
        if (noteField_->text().empty()) return;
        notes_.push_back(noteField_->text());
        noteField_->setText("");
        auto saved = std::make_shared<ui::ViewController>();  // a view built in code
        saved->setTitle(notes_.back());
        navigationController()->pushViewController(saved, true);
    }

    std::shared_ptr<ui::Label> countLabel_;
    std::shared_ptr<ui::TextField> noteField_;
    std::vector<std::string> notes_;
};

}  // namespace

TEST(WritingAScreen, TheNotesScreenSavesANoteAndShowsIt) {
    base::Bundle::setMain(base::Bundle::atPath(CORVANA_UI_TEST_DATA));  // holds layouts/
    auto notes = std::make_shared<NotesViewController>();
    auto nav = ui::NavigationController::create(notes);
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();

    ui::TestDriver driver;  // drives the key window
    ASSERT_FALSE(notes->loadError()) << notes->loadError()->localizedDescription();
    EXPECT_TRUE(driver.shows("Notes: 0"));
    EXPECT_TRUE(driver.type("noteField", "Legs felt strong"));  // by outlet name
    EXPECT_TRUE(driver.tap("Save"));                            // by text
    EXPECT_TRUE(nav->isTransitioning()) << "the push is animated";
    ui::TestDriver::advance(ui::NavigationController::kTransitionDuration);
    EXPECT_FALSE(nav->isTransitioning());
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->topViewController()->title(), "Legs felt strong");
    EXPECT_EQ(driver.find<ui::TextField>("noteField"), nullptr) << "off screen now";

    nav->popViewControllerAnimated(false);
    EXPECT_TRUE(driver.shows("Notes: 1"));
    EXPECT_EQ(driver.find<ui::TextField>("noteField")->text(), "");
    EXPECT_NE(driver.describe().find("Notes: 1"), std::string::npos);
    auto png = (std::filesystem::path(std::getenv("CORVANA_HOME")) / "notes.png").string();
    EXPECT_TRUE(driver.screenshot(png));
    EXPECT_TRUE(std::filesystem::exists(png));
}
