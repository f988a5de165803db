/* The social library's styles. */
@socialRed: #e53b2c;

login-buttonCancel { font-name: HelveticaNeue-Light; font-size: 16; title-color: #ffffff; }
FollowButton { font-name: HelveticaNeue-Light; font-size: 14; title-color: #ffffff;
               background-color: @socialRed; corner-radius: 4; }
SendButton { font-name: HelveticaNeue-Light; font-size: 16; title-color: @socialRed; }

/* The social screens' shared look: the back or close button of a stack's navigation bar and
   the two buttons on a container's shade. */
NavigationBackButton { background-image: socialImages/back_button; width: 30; height: 30; }
modal_back_button { background-image: socialImages/back_button; width: 30; height: 30; }
modal_close_button { background-image: socialImages/close; width: 30; height: 30; }

/* The sign-in start screen's register choice and the upload bar's fill. */
login-register-button { font-name: HelveticaNeue-Light; font-size: 16; title-color: #ffffff;
                        background-color: @socialRed; corner-radius: 4; width: 140; height: 44; }
progressbar_bar { background-color: @socialRed; }

/* Photo capture: the source sheet's titles (and the picker's bar tint); the collage's side and
   share buttons. */
capturePhoto-acionSheet { font-color: @socialRed; }
collage-button { font-name: HelveticaNeue-Light; font-size: 16; title-color: @socialRed;
                 border-width: 1; border-color: @socialRed; corner-radius: 4; }
collage-share-button { font-name: HelveticaNeue-Light; font-size: 16; title-color: #ffffff;
                       background-color: @socialRed; corner-radius: 4; }
