#pragma once

// Hands the social screens to the frame's makers (QVSScreenMakers), so that the flow and the
// customization open them. The application calls it once at start-up, tests in their set-up.
class QVSocialScreens {
  public:
    static void registerMakers();
};
