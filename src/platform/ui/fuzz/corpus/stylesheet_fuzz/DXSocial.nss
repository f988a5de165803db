/* The application's look of the social screens, over the library's own styles. */
@dorvexRed: #fd7166;

/* The social stacks keep the library's light bars with black titles; their buttons are a deep
   coral that reads on them. */
@barRed: #b03a2e;
login-buttonCancel { font-name: HelveticaNeue-Light; font-size: 16; title-color: @barRed; }
FollowButton { font-name: HelveticaNeue-Bold; font-size: 12; title-color: #ffffff;
               background-color: @dorvexRed; corner-radius: 4; adjusts-font-size: true; }
SendButton { font-name: HelveticaNeue-Light; font-size: 16; title-color: @dorvexRed; }
NavigationBackButton { background-image: socialImages/navigation_back; width: 30; height: 30; }
login-register-button { font-name: HelveticaNeue-Light; font-size: 16; title-color: #ffffff;
                        background-color: @dorvexRed; corner-radius: 4; width: 140; height: 44;
                        adjusts-font-size: true; title-insets: 0 6 0 6; }
progressbar_bar { background-color: @dorvexRed; }
