/*
 * Covers four small controls: a check box, a button that reports its state changes, a text view
 * that refuses editing, and an image picker with device-dependent rotation rules. The check box
 * tests attach a delegate that writes its calls to a list of strings, so that content and order
 * can be compared in one step. The button test does the same with state bits received through a
 * control event. Taps go through a test driver where the route of the touch matters, and through
 * direct method calls elsewhere.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/look/CRTextView.h"
#include "app/look/CUIImagePickerController.h"
#include "app/look/HighlightedButton.h"
#include "app/look/UICheckBox.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"

namespace {

// Records what a check box tells it, in order.
class Recorder : public UICheckBoxDelegate {
  public:
    // The flag decides whether this delegate claims to support the optional image call, so one
    // class can play both kinds of delegate.
    explicit Recorder(bool answersImageValue) : answers_(answersImageValue) {}
    bool hasSetImageValue() const override { return answers_; }
    void checkBox(UICheckBox& box, bool value) override {
        // Looks at the picture during the call, so the entry tells whether the box had already
        // switched images when it spoke to its delegate.
        calls.push_back(std::string("image ") + (value ? "YES" : "NO") + " shown " +
                        (box.currentImage() == box.selectedImage() ? "selected" : "normal"));
    }
    // This overload gets the new value first and the old one second, and the text keeps that
    // order: YES/NO means it has just been checked.
    void checkBox(UICheckBox&, bool now, bool old) override {
        calls.push_back(std::string("changed ") + (now ? "YES" : "NO") + "/" +
                        (old ? "YES" : "NO"));
    }
    std::vector<std::string> calls;

  private:
    bool answers_;
};

class CheckBox : public ::testing::Test {
  protected:
    // Both images are declared before box because members are initialised in declaration order,
    // and the box is built from them. They are separate objects, which lets the tests tell by
    // pointer which one is shown.
    std::shared_ptr<gfx::Image> off = gfx::Image::filled(gfx::Color::white(), {20, 20});
    std::shared_ptr<gfx::Image> on = gfx::Image::filled(gfx::Color::black(), {20, 20});
    // Puts the box in a root view, which the driver needs to deliver a tap. Tests that call the
    // box directly do without it.
    std::shared_ptr<ui::View> host() {
        auto root = std::make_shared<ui::View>(gfx::Rect{0, 0, 100, 100});
        root->addSubview(box);
        return root;
    }
    std::shared_ptr<UICheckBox> box =
        std::make_shared<UICheckBox>(gfx::Rect{10, 10, 40, 40}, off, on);
};

}  // namespace

TEST_F(CheckBox, StartsUncheckedShowingTheNormalImage) {
    EXPECT_FALSE(box->bChecked());
    EXPECT_EQ(box->currentImage(), off);
    EXPECT_EQ(box->contentHorizontalAlignment(), ui::ContentHorizontalAlignment::Left);
    // The three-argument form keeps the button's highlight defaults; the others turn them off.
    EXPECT_TRUE(box->adjustsImageWhenHighlighted());
    // Built without images, these two forms differ from the fixture's box in their highlight
    // setting.
    EXPECT_FALSE(UICheckBox({0, 0, 10, 10}).adjustsImageWhenHighlighted());
    EXPECT_FALSE(UICheckBox().adjustsImageWhenHighlighted());
}

TEST_F(CheckBox, SelectedImageWaitsForTheCheck) {
    UICheckBox plain({0, 0, 10, 10});
    plain.setSelectedImage(on);
    // Unchecked and without a normal image there is nothing to show, and the selected image must
    // not be used in its place.
    EXPECT_EQ(plain.currentImage(), nullptr);
    plain.setBChecked(true);
    EXPECT_EQ(plain.currentImage(), on);
    plain.setNormalImage(off);  // checked: stored, not shown
    EXPECT_EQ(plain.currentImage(), on);
}

TEST_F(CheckBox, TapsToggleAndReportInOrder) {
    auto recorder = std::make_shared<Recorder>(true);
    box->setDelegate(recorder);
    ui::TestDriver driver(host());
    ASSERT_TRUE(driver.tap(box));
    EXPECT_TRUE(box->bChecked());
    EXPECT_EQ(box->currentImage(), on);
    ASSERT_TRUE(driver.tap(box));
    EXPECT_FALSE(box->bChecked());
    EXPECT_EQ(box->currentImage(), off);
    // One tap makes two calls. The image call comes first, while the old picture is still showing,
    // and the change report follows. A delegate that reads currentImage() in the first call
    // therefore sees the state before the tap.
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"image YES shown normal", "changed YES/NO",
                                        "image NO shown selected", "changed NO/YES"}));
}

TEST_F(CheckBox, OptionalCallIsSentOnlyToDelegatesThatHaveIt) {
    auto recorder = std::make_shared<Recorder>(false);
    box->setDelegate(recorder);
    // Stands in for a tap without a driver. The change report still arrives although the optional
    // call is left out.
    box->didClicked();
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"changed YES/NO"}));
}

TEST_F(CheckBox, TapByCodeWithTheSameValueReportsItTwice) {
    auto recorder = std::make_shared<Recorder>(false);
    box->setDelegate(recorder);
    // Sets the given value instead of toggling. The box is already unchecked, yet a report with
    // equal new and old values is sent, so delegates must not take a report as proof of a change.
    box->didClickedWhitValue(false);
    box->didClickedWhitValue(true);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"changed NO/NO", "changed YES/NO"}));
}

TEST_F(CheckBox, DisabledBoxKeepsItsValue) {
    auto recorder = std::make_shared<Recorder>(true);
    box->setDelegate(recorder);
    box->setEnabled(false);
    // A click on a disabled box still sends a change report, with NO for both values, but skips
    // the image call even though this delegate supports it.
    box->didClicked();
    // The setter is blocked too and adds no report, so code has to enable the box before changing
    // its value.
    box->setBChecked(true);
    EXPECT_FALSE(box->bChecked());
    EXPECT_EQ(box->currentImage(), off);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"changed NO/NO"}));
}

TEST_F(CheckBox, DelegateIsNotOwned) {
    auto recorder = std::make_shared<Recorder>(true);
    box->setDelegate(recorder);
    // Releases the last reference, so the box must notice that its delegate is gone before it
    // makes a call. Whoever sets a delegate has to keep it alive.
    recorder.reset();
    box->didClicked();  // no one to tell
    EXPECT_TRUE(box->bChecked());
}

TEST(HighlightedButton, EveryStateChangeIsReportedOnce) {
    auto button = std::make_shared<HighlightedButton>(gfx::Rect{0, 0, 50, 30});
    std::vector<unsigned> seen;
    // Stores the state as it is when the event arrives, so the list shows the order of changes as
    // well as their number.
    button->addAction([&](const std::shared_ptr<ui::Control>& c) { seen.push_back(c->state()); },
                      HighlightedButton::kStateChangedEvent);
    auto root = std::make_shared<ui::View>(gfx::Rect{0, 0, 100, 100});
    root->addSubview(button);

    ASSERT_TRUE(ui::TestDriver(root).tap(button));  // highlighted, then not
    EXPECT_EQ(seen,
              (std::vector<unsigned>{ui::ControlState::Highlighted, ui::ControlState::Normal}));

    seen.clear();
    // Setting a value that is already in force must stay silent; the same goes for the repeated
    // true two lines on.
    button->setSelected(false);  // no change
    button->setSelected(true);
    button->setSelected(true);
    button->setEnabled(false);
    EXPECT_EQ(seen,
              (std::vector<unsigned>{ui::ControlState::Selected,
                                     ui::ControlState::Selected | ui::ControlState::Disabled}));
    // After a report the prior state has caught up with the current one, which gives the next
    // change something to be compared with.
    EXPECT_EQ(button->priorState(), ui::ControlState::Selected | ui::ControlState::Disabled);
}

TEST(CRTextView, OffersNoEditingAndTakesNoKeyboard) {
    auto text = std::make_shared<CRTextView>(gfx::Rect{0, 0, 200, 100});
    // Setting text from code still works; what is refused is editing by the user.
    text->setText("Keep your back straight.");
    for (const char* action : {"copy:", "select:", "selectAll:", "paste:", "cut:", "delete:"}) {
        SCOPED_TRACE(action);
        EXPECT_FALSE(text->canPerformAction(action));
    }
    EXPECT_FALSE(text->canBecomeFirstResponder());
    auto root = std::make_shared<ui::View>(gfx::Rect{0, 0, 200, 100});
    root->addSubview(text);
    ui::TestDriver driver(root);
    // A tap would normally give an editable text view the keyboard focus, so both the focus and
    // the typing after it are checked.
    driver.tap(text);
    EXPECT_FALSE(text->isFirstResponder());
    EXPECT_FALSE(driver.type(text, "x"));
    EXPECT_EQ(text->text(), "Keep your back straight.");
}

TEST(CUIImagePickerController, RotationRulesByDevice) {
    using O = ui::InterfaceOrientation;
    struct Case {
        bool pad;
        unsigned orientation;
        bool accepted;
    };
    // A tablet accepts the two landscape orientations and refuses both portrait ones, while a
    // phone accepts all four.
    const Case cases[] = {
        {true, O::Portrait, false},      {true, O::PortraitUpsideDown, false},
        {true, O::LandscapeLeft, true},  {true, O::LandscapeRight, true},
        {false, O::Portrait, true},      {false, O::PortraitUpsideDown, true},
        {false, O::LandscapeLeft, true}, {false, O::LandscapeRight, true},
    };
    // Created once, before the device is switched, so the rows also show that the device is looked
    // up at the time of the call and not when the picker is built.
    CUIImagePickerController picker;
    EXPECT_FALSE(picker.shouldAutorotate());
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.pad ? "pad" : "phone") << " orientation " << int(c.orientation));
        // The device is global. The phone rows come last, so a phone is what later tests find.
        c.pad ? ui::Device::current().setPad() : ui::Device::current().setPhone(568);
        EXPECT_EQ(picker.shouldAutorotateToInterfaceOrientation(c.orientation), c.accepted);
    }
}
