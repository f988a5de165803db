#include <gtest/gtest.h>

#include "app/shell/menu/LeftViewController_iPad.h"
#include "app/shell/menu/LeftViewController_iPhone.h"
#include "platform/ui/Device.h"
#include "platform/ui/View.h"

namespace {

TEST(SideMenu, LayoutFollowsTheDevice) {
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<std::shared_ptr<LeftMenuViewController>()> make;
        const char* layout;
        double height;
    };
    auto phone = [] { return LeftViewController_iPhone::create("LeftViewController_iPhone"); };
    auto pad = [] { return LeftViewController_iPad::create("LeftViewController_iPad"); };
    std::vector<Case> cases = {
        {"phone 480", [] { ui::Device::current().setPhone(480); }, phone,
         "LeftViewController_iPhone_4", 480},
        {"phone 568", [] { ui::Device::current().setPhone(568); }, phone,
         "LeftViewController_iPhone_5", 568},
        {"tablet", [] { ui::Device::current().setPad(); }, pad, "LeftViewController_iPad", 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        auto menu = c.make();
        EXPECT_EQ(menu->nibName(), c.layout);
        auto view = menu->view();
        EXPECT_FALSE(menu->loadError().has_value()) << menu->loadError()->localizedDescription();
        EXPECT_EQ(view->frame().size.height, c.height);
        EXPECT_NE(menu->backFon(), nullptr);
    }
}

}  // namespace
