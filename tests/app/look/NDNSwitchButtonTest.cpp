/*
 * Drives an on/off switch through simulated taps, direct setter calls and a layout file, and
 * checks its flag, picture, knob position and delegate calls together. The fixture picks a phone
 * before a test builds its switch, because the artwork and knob size depend on the device. Most
 * tests then call place(), which puts the switch in a root view, attaches a recording delegate and
 * creates the driver that delivers taps. Device choice and the count of running animations are
 * global, so they outlast a single switch.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/look/NDNSwitchButton.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/View.h"

namespace {

class StateRecorder : public NDNSwitchButtonDelegate {
  public:
    void switchDidChanged(bool isON) override { states.push_back(isON); }
    std::vector<bool> states;
};

class SwitchButton : public ::testing::Test {
  protected:
    // Runs before the tests of this fixture, which also undoes the tablet setting that one of them
    // leaves behind.
    void SetUp() override { ui::Device::current().setPhone(568); }
    // Must be called before button, root or driver is used, as they are null until then. The
    // default frame is 80 wide, which the knob positions expected below rely on.
    void place(gfx::Rect frame = {20, 20, 80, 30}) {
        button = std::make_shared<NDNSwitchButton>(frame);
        root = std::make_shared<ui::View>(gfx::Rect{0, 0, 320, 100});
        root->addSubview(button);
        button->setDelegate(recorder);
        driver = std::make_unique<ui::TestDriver>(root);
    }
    // Measured in the switch's own coordinates: 0 is off, and on is the switch width less the knob
    // width, 80 - 36 = 44.
    double knobX() const { return button->knobImageView()->frame().x(); }

    std::shared_ptr<NDNSwitchButton> button;
    std::shared_ptr<ui::View> root;
    std::shared_ptr<StateRecorder> recorder = std::make_shared<StateRecorder>();
    std::unique_ptr<ui::TestDriver> driver;
};

}  // namespace

TEST_F(SwitchButton, NewSwitchIsOffWithOnlyTheKnobAtTheLeft) {
    place();
    EXPECT_FALSE(button->isON());
    // No background picture is chosen until the state is first set, so a fresh switch differs from
    // one that was turned on and off again.
    EXPECT_EQ(button->currentImage(), nullptr);
    ASSERT_TRUE(button->knobImageView()->image());
    EXPECT_EQ(button->knobImageView()->frame(), (gfx::Rect{0, 0, 36, 30}));
    EXPECT_EQ(button->imgON()->name(), "iPhone_switch_ON.png");
    EXPECT_EQ(button->imgOFF()->name(), "iPhone_switch_OFF.png");
}

TEST_F(SwitchButton, EachTouchFlipsTellsTheDelegateAndSlidesTheKnob) {
    place();
    int controlActions = 0;
    // Listens for all control events in order to prove that none arrive; owners learn of a touch
    // through the delegate.
    button->addAction([&](const auto&) { ++controlActions; }, ui::ControlEvent::AllEvents);
    ASSERT_TRUE(driver->tap(button));
    EXPECT_TRUE(button->isON());
    EXPECT_EQ(button->currentImage(), button->imgON());
    // The frame already holds the end position while the slide is still running, so no time has to
    // pass before reading it.
    EXPECT_EQ(knobX(), 44);
    EXPECT_EQ(ui::View::runningAnimationCount(), 1);
    // Moves the main run loop's time forward by the length of the slide, which ends the animation
    // before the next tap.
    base::RunLoop::main().advance(0.2);
    EXPECT_EQ(ui::View::runningAnimationCount(), 0);

    ASSERT_TRUE(driver->tap(button));
    EXPECT_FALSE(button->isON());
    EXPECT_EQ(button->currentImage(), button->imgOFF());
    EXPECT_EQ(knobX(), 0);
    EXPECT_EQ(recorder->states, (std::vector<bool>{true, false}));
    EXPECT_EQ(controlActions, 0);  // the touch goes no further than the switch
    EXPECT_NE(
        driver->describe().find("NDNSwitchButton (20,20 80x30) off image=iPhone_switch_OFF.png"),
        std::string::npos)
        << driver->describe();
}

TEST_F(SwitchButton, SettingFromCodeTellsNobody) {
    place();
    button->setON(true);
    // Repeating the same value must leave the result unchanged and still make no delegate call.
    button->setON(true);
    EXPECT_TRUE(button->isON());
    EXPECT_EQ(button->currentImage(), button->imgON());
    EXPECT_EQ(knobX(), 44);
    EXPECT_TRUE(recorder->states.empty());

    button->setIsON(false);  // the flag alone
    EXPECT_EQ(button->currentImage(), button->imgON());
    EXPECT_EQ(knobX(), 44);
}

TEST_F(SwitchButton, OwnsItsDelegate) {
    place();
    std::weak_ptr<StateRecorder> weak = recorder;
    // Drops the test's own reference, so the recorder can survive only through the switch. Code
    // that makes an owner the delegate of its own switch therefore builds a reference cycle.
    recorder.reset();
    ASSERT_FALSE(weak.expired());
    driver->tap(button);
    EXPECT_EQ(weak.lock()->states, std::vector<bool>{true});
}

TEST_F(SwitchButton, DisabledSwitchIgnoresTouches) {
    place();
    button->setEnabled(false);
    driver->tap(button);
    EXPECT_FALSE(button->isON());
    EXPECT_TRUE(recorder->states.empty());
}

TEST_F(SwitchButton, TabletImagesAndLayoutFiles) {
    ui::Device::current().setPad();
    // The loader finds classes by name, so the switch has to be registered before the text below
    // is loaded.
    NDNSwitchButton::registerClass();
    auto loaded = ui::LayoutLoader::loadFromString(
        R"({"class": "View", "frame": [0, 0, 300, 100], "subviews": [
            {"class": "NDNSwitchButton", "outlet": "sw", "frame": [10, 10, 100, 38], "isON": true}]})",
        "Switches", nullptr);
    ASSERT_TRUE(loaded.ok()) << loaded.error().localizedDescription();
    auto sw = std::dynamic_pointer_cast<NDNSwitchButton>((*loaded)->subviews().at(0));
    ASSERT_TRUE(sw);
    EXPECT_TRUE(sw->isON());
    EXPECT_EQ(sw->imgON()->name(), "iPad_switch_ON.png");
    // The tablet knob is 44 wide, and isON in the layout puts it at the right end: 100 - 44 = 56.
    EXPECT_EQ(sw->knobImageView()->frame(), (gfx::Rect{56, 0, 44, 38}));
}
