/* The social library's styles. */
@socialRed: #e53b2c;

login-buttonCancel { font-name: HelveticaNeue-Light; font-size: 16; title-color: #ffffff; }
FollowButton { font-name: HelveticaNeue-Light; font-size: 14; title-color: #ffffff;
               background-color: @socialRed; corner-radius: 4; }
SendButton { font-name: HelveticaNeue-Light; font-size: 16; title-color: @socialRed; }
